/*
 * Drives the session's EditorClock from a button and a one-second timer. ClockButton tints itself
 * when lit and reports double clicks as their own signal. Start, click, double click and tick all
 * update the clock, and every change except a tick passes through sync. sync emits started, makes
 * the timer follow the clock's running state, and redraws the button.
 */
#include "transcript/ClockController.h"

#include "transcript/EditorSession.h"

#include <QMouseEvent>

namespace {
constexpr int kClockMs = 1000;
}

void ClockButton::setLit(bool lit) {
    // The lit state adds an orange background; both states keep the bold text.
    setStyleSheet(lit ? "QPushButton { background: rgb(255, 200, 60); font-weight: 600; }"
                      : "QPushButton { font-weight: 600; }");
}

void ClockButton::mouseDoubleClickEvent(QMouseEvent* event) {
    // Not passed on: the button would take it as a second press and click.
    event->accept();
    emit doubleClicked();
}

ClockController::ClockController(EditorSession& session, ClockButton* button, QObject* parent)
    : QObject(parent), m_session(session), m_button(button) {
    m_timer.setInterval(kClockMs);
    connect(&m_timer, &QTimer::timeout, this, &ClockController::tick);
    connect(m_button, &QPushButton::clicked, this, &ClockController::click);
    connect(m_button, &ClockButton::doubleClicked, this, &ClockController::doubleClick);
}

void ClockController::startInterview() {
    sync(m_session.clock().start());
}

void ClockController::click() {
    // Snapshot taken so that doubleClick can undo the click that arrives just before it.
    m_beforeClick = m_session.clock();
    // The clock is told whether the editor is in Modify mode.
    sync(m_session.clock().click(m_session.mode() == EditorMode::Modify));
}

void ClockController::doubleClick() {
    // The first click of a double click already acted; the double click
    // means one thing on its own.
    m_session.clock() = m_beforeClick;
    sync(m_session.clock().doubleClick());
}

void ClockController::tick() {
    // A tick updates only the text and tint; it does not start or stop the timer.
    m_session.clock().tick();
    refresh();
}

void ClockController::stop() {
    m_timer.stop();
}

void ClockController::sync(EditorClock::Change change) {
    if (change == EditorClock::Change::Started)
        emit started();
    // The timer runs exactly while the clock does, so a stopped clock gets no ticks.
    if (m_session.clock().running())
        m_timer.start();
    else
        m_timer.stop();
    refresh();
}

void ClockController::refresh() {
    const EditorClock& clock = m_session.clock();
    m_button->setText(clock.text());
    // The button is only tinted while the clock runs, even if the clock reports lit.
    m_button->setLit(clock.running() && clock.lit());
}
