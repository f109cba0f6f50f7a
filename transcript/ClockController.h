// The interview clock on the editor's command row: the elapsed-time button
// and what its clicks, its double click and timer 1 do to the session's clock.
#pragma once

#include "transcript/EditorClock.h"

#include <QPushButton>
#include <QTimer>

class EditorSession;

// The elapsed-time button: a click and a double click mean different things.
class ClockButton : public QPushButton {
    Q_OBJECT
public:
    using QPushButton::QPushButton;
    void setLit(bool lit);
signals:
    void doubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

class ClockController : public QObject {
    Q_OBJECT
public:
    ClockController(EditorSession& session, ClockButton* button, QObject* parent = nullptr);

    // "开始问话" (the caller checked that the interview may start).
    void startInterview();
    void click();
    void doubleClick();
    // Timer 1: one second of interview.
    void tick();
    void stop();
    // The button shows the clock as it is now.
    void refresh();

signals:
    // The clock started from zero: the start time becomes now.
    void started();

private:
    void sync(EditorClock::Change change);

    EditorSession& m_session;
    ClockButton* m_button;
    QTimer m_timer;
    EditorClock m_beforeClick;
};
