// "语音转写" in the editor: the recognised text at the caret of the editor
// that pressed, the button's active state, one message per failure, and the
// whole path from the test tone through the recorder and the fake engine.
#include "devices/Dictation.h"
#include "devices/dictation_support.h"
#include "test_store_fixture.h"
#include "transcript/CJyxMakeDlg.h"
#include "transcript/DictationController.h"
#include "transcript/EditorCommandRow.h"
#include "transcript/TranscriptTextEdit.h"
#include "ui/Prompt.h"

#include <QPushButton>
#include <QTest>
#include <QTextCursor>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

QString U(const char* s) {
    return QString::fromUtf8(s);
}

// One editor's part of it: a window with the text area and the button.
struct Editor {
    explicit Editor(DictationService& service) {
        auto* layout = new QVBoxLayout(window.get());
        button = new QPushButton(U("语音转写"), window.get());
        button->setObjectName("dictationButton");
        text = new TranscriptTextEdit(window.get());
        layout->addWidget(button);
        layout->addWidget(text);
        controller = new DictationController(button, text, service, window.get());
    }
    // Puts the caret at `caret`, selecting back to `anchor` when given.
    void setText(const char* t, int caret, int anchor = -1) {
        text->setTranscriptText(U(t));
        QTextCursor c = text->textCursor();
        c.setPosition(anchor < 0 ? caret : anchor);
        c.setPosition(caret, QTextCursor::KeepAnchor);
        text->setTextCursor(c);
    }
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QPushButton* button;
    TranscriptTextEdit* text;
    DictationController* controller;
};

class EditorDictation : public ::testing::Test {
protected:
    void SetUp() override { InstallPrompt(&prompt); }
    void TearDown() override { InstallPrompt(nullptr); }

    // The service with the fake engine and a recorder of three blocks that
    // then waits to be stopped.
    void scripted() {
        DictationSettings settings;
        settings.library = JYX_SPEECHSIM_PATH;
        service = std::make_unique<DictationService>(settings, [](DictationControl::Events events) {
            DictationControl::Parts parts;
            parts.loadSdk = [](std::string* error) {
                return LoadSpeechSdkLibrary(JYX_SPEECHSIM_PATH, error);
            };
            parts.makeRecorder = [] { return std::make_unique<ScriptedRecorder>(); };
            DictationConfig config;
            config.sessionParams = kDefaultSessionParams;
            config.timing = {std::chrono::milliseconds(2), std::chrono::milliseconds(300)};
            return std::make_unique<DictationControl>(std::move(parts), config, std::move(events));
        });
    }

    ScriptedPrompt prompt;
    SpeechSimFiles sim;
    std::unique_ptr<DictationService> service;
};

TEST_F(EditorDictation, TextGoesInAtTheCaretKeepsTheSelectionAndCanBeUndone) {
    scripted();
    Editor editor(*service);
    const char* before = "询问人：你当时在哪里？\n被询问人：\n询问人：还有谁在？";
    // The caret after "被询问人：", with "被询问人：" selected back to its start.
    editor.setText(before, 17, 12);
    sim.script("partial 1 我在\npartial 2 店里\nendpoint 3\nfinal 。\n");
    QTest::mouseClick(editor.button, Qt::LeftButton);
    EXPECT_TRUE(editor.button->isChecked());
    EXPECT_TRUE(editor.controller->listening());
    QTRY_COMPARE_WITH_TIMEOUT(editor.text->transcriptText(),
                              U("询问人：你当时在哪里？\n被询问人：我在店里。\n询问人：还有谁在？"),
                              20000);
    EXPECT_FALSE(editor.button->isChecked());
    EXPECT_EQ(editor.text->textCursor().position(), 22); // after the inserted words
    EXPECT_TRUE(prompt.texts().isEmpty());
    editor.text->undo();
    EXPECT_EQ(editor.text->transcriptText(), U(before));
}

TEST_F(EditorDictation, SecondPressEndsTheUtteranceWithWhatWasSaid) {
    scripted();
    Editor editor(*service);
    editor.setText("被询问人：", 5);
    sim.script("partial 1 是的\nfinal 。\n"); // no endpoint: the officer ends it
    editor.button->click();
    QTRY_VERIFY_WITH_TIMEOUT(sim.calls("write").size() >= 3, 20000);
    EXPECT_TRUE(editor.button->isChecked());
    editor.button->click();
    QTRY_COMPARE_WITH_TIMEOUT(editor.text->transcriptText(), U("被询问人：是的。"), 20000);
    EXPECT_FALSE(editor.button->isChecked());
    EXPECT_EQ(sim.calls("begin").size(), 1);
}

TEST_F(EditorDictation, EachFailureShowsOneMessageAndTheNextPressWorks) {
    scripted();
    Editor editor(*service);
    editor.setText("被询问人：", 5);
    bool activeAtMessage = true; // the button is released before the message shows
    QObject::connect(service.get(), &DictationService::message,
                     [&] { activeAtMessage = editor.button->isChecked(); });
    sim.script("login 10407\n");
    editor.button->click();
    QTRY_VERIFY_WITH_TIMEOUT(!editor.button->isChecked(), 20000);
    EXPECT_EQ(prompt.texts(), QStringList{U("语音输入帐号出错！")});
    EXPECT_FALSE(activeAtMessage);
    sim.script("fetch 1 10200\npartial 1 半句\n");
    editor.button->click();
    QTRY_COMPARE_WITH_TIMEOUT(prompt.texts().size(), 2, 20000);
    EXPECT_EQ(prompt.lastText(), U(kDictationRecognitionFailed).arg(10200));
    EXPECT_EQ(editor.text->transcriptText(), U("被询问人：")) << "nothing inserted on an error";
    sim.script("endpoint 1\nfinal 好。\n");
    editor.button->click();
    QTRY_COMPARE_WITH_TIMEOUT(editor.text->transcriptText(), U("被询问人：好。"), 20000);
    EXPECT_EQ(prompt.texts().size(), 2);
}

TEST_F(EditorDictation, OnlyTheEditorThatPressedReceivesTheText) {
    scripted();
    Editor first(*service);
    auto second = std::make_unique<Editor>(*service);
    first.setText("甲", 1);
    second->setText("乙", 1);
    sim.script("partial 1 留给第二个\n");
    second->button->click();
    QTRY_VERIFY_WITH_TIMEOUT(sim.calls("write").size() >= 3, 20000);
    first.button->click(); // busy elsewhere: told, nothing started
    EXPECT_EQ(prompt.texts(), QStringList{U(kDictationOtherEditor)});
    EXPECT_FALSE(first.button->isChecked());
    second.reset(); // closed while listening: its utterance ends, the text goes nowhere
    QTRY_VERIFY_WITH_TIMEOUT(!service->active(), 20000);
    QTest::qWait(20);
    EXPECT_EQ(first.text->transcriptText(), U("甲"));

    sim.script("endpoint 1\nfinal 给第一个\n");
    first.button->click();
    QTRY_COMPARE_WITH_TIMEOUT(first.text->transcriptText(), U("甲给第一个"), 20000);
}

// The test tone through the GStreamer recorder into the fake engine library
// and back into the text area.
TEST_F(EditorDictation, FullRunFromTheTestToneIntoTheText) {
    DictationSettings settings;
    settings.library = JYX_SPEECHSIM_PATH;
    settings.audio = "audiotestsrc";
    service = std::make_unique<DictationService>(settings);
    Editor editor(*service);
    editor.setText("询问人：你叫什么名字？\n被询问人：\n", 17);
    sim.script("partial 2 我叫\npartial 3 李晓明\nendpoint 4\nfinal 。\n");
    editor.button->click();
    QTRY_COMPARE_WITH_TIMEOUT(editor.text->transcriptText(),
                              U("询问人：你叫什么名字？\n被询问人：我叫李晓明。\n"), 20000);
    EXPECT_EQ(sim.calls("write").first(), "write 1 6400 1 sound");
    EXPECT_EQ(sim.calls("end"), QStringList{"end VAD Normal"});
    EXPECT_TRUE(prompt.texts().isEmpty());
}

TEST(EditorDictationButton, ShownOnlyWhenDictationIsSetUp) {
    EditorCommandRow row;
    TranscriptTextEdit text;
    DictationService none(std::nullopt);
    EXPECT_EQ(DictationController::AddTo(row, &text, &row, none), nullptr);
    EXPECT_EQ(row.findChild<QPushButton*>("dictationButton"), nullptr);

    DictationSettings settings;
    settings.library = "libengine.so";
    DictationService service(settings);
    EXPECT_NE(DictationController::AddTo(row, &text, &row, service), nullptr);
    auto* button = row.findChild<QPushButton*>("dictationButton");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), U("语音转写"));
}

// The editor of the program with dictation.conf in its program directory:
// the test tone, the recorder, the fake engine, and the words at the caret.
class EditorWithDictation : public StoreFixture {};

TEST_F(EditorWithDictation, PressInsertsTheScriptedWordsAtTheCaret) {
    writeFile("dictation.conf",
              std::string("library=") + JYX_SPEECHSIM_PATH + "\naudio=audiotestsrc\n");
    SpeechSimFiles sim;
    sim.script("partial 1 我当时\npartial 2 在店里\nendpoint 3\nfinal 。\n");
    CJyxMakeDlg editor(nullptr, {}, EditorCommands{}, conn);
    editor.show();
    auto* button = editor.findChild<QPushButton*>("dictationButton");
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isVisible());
    TranscriptTextEdit* text = editor.textEdit();
    text->setTranscriptText(U("询问人：当时你在哪里？\n被询问人：\n询问人：看到什么？"));
    QTextCursor c = text->textCursor();
    c.setPosition(17);
    text->setTextCursor(c);
    QTest::mouseClick(button, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(
        text->transcriptText(),
        U("询问人：当时你在哪里？\n被询问人：我当时在店里。\n询问人：看到什么？"), 20000);
    EXPECT_TRUE(prompt.texts().isEmpty());
    EXPECT_EQ(sim.calls("end"), QStringList{"end VAD Normal"});
    editor.stopReading();
}

} // namespace
