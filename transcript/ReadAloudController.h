// Reading the transcript aloud: the text area's "朗读" requests and the
// "语音朗读" submenu of the editor's menu. The voice starts with the first
// reading.
#pragma once

#include <QObject>

class EditorMenu;
class ReadAloud;
class TranscriptTextEdit;

class ReadAloudController : public QObject {
    Q_OBJECT
public:
    ReadAloudController(TranscriptTextEdit* text, QObject* parent);

    // Adds the "语音朗读" submenu.
    void addTo(EditorMenu& menu);
    // "停止朗读" and closing.
    void stop();

private:
    ReadAloud& reader();

    TranscriptTextEdit* m_text;
    ReadAloud* m_reader = nullptr;
};
