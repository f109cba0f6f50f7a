// The editor's "语音转写": the button starts dictation for this editor and a
// second press ends it; the recognised text goes into the transcript text at
// the caret (a selection is kept, the insertion can be undone). The button
// shows its active state while the utterance runs; every message of the
// dictation is shown over the editor.
#pragma once

#include <QObject>
#include <QPointer>

class DictationService;
class EditorCommandRow;
class QPushButton;
class QWidget;
class TranscriptTextEdit;

class DictationController : public QObject {
    Q_OBJECT
public:
    // `button` is the editor's "语音转写" button; the editor owns all three
    // widgets and the controller.
    DictationController(QPushButton* button, TranscriptTextEdit* text, DictationService& service,
                        QObject* parent);

    // Adds "语音转写" to the editor's command row when dictation is set up;
    // otherwise nothing, so the row looks as delivered. The controller
    // belongs to `editor`.
    static DictationController* AddTo(EditorCommandRow& row, TranscriptTextEdit* text,
                                      QObject* editor);
    static DictationController* AddTo(EditorCommandRow& row, TranscriptTextEdit* text,
                                      QObject* editor, DictationService& service);

    bool listening() const { return m_listening; }

public slots:
    void press();

private:
    void setListening(bool on);

    QPointer<QPushButton> m_button;
    TranscriptTextEdit* m_text;
    DictationService& m_service;
    bool m_listening = false;
};
