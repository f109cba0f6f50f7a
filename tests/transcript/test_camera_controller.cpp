// The editor's "录像拍照" button and the camera window it opens, on
// GStreamer's test sources.
#include "devices/CCameraDlg.h"
#include "devices/CameraPreview.h"
#include "support/MediaCheck.h"
#include "test_store_fixture.h"
#include "transcript/CJyxMakeDlg.h"
#include "transcript/CameraController.h"
#include "ui/Prompt.h"

#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Only the video source is set, to GStreamer's videotestsrc; default CameraSettings count as no
// camera set up.
CameraSettings TestCamera() {
    CameraSettings s;
    s.video.element = QStringLiteral("videotestsrc");
    return s;
}

struct EditorStandIn {
    QWidget editor;
    QPushButton* button = new QPushButton(QStringLiteral("录像拍照"), &editor);
    Interviewee who{QStringLiteral("张三"), QStringLiteral("370202199001011234")};
    QStringList photos;
    CameraController::Hooks hooks() {
        return {[this] { return who; }, [this](const QString& p) { photos << p; }};
    }
};

class CameraButton : public ::testing::Test {
protected:
    // The scripted prompt records messages instead of showing them; it is removed again in the
    // destructor.
    CameraButton() { InstallPrompt(&prompt); }
    ~CameraButton() override { InstallPrompt(nullptr); }
    QTemporaryDir dir;
    ScriptedPrompt prompt;
};

TEST_F(CameraButton, HiddenWithoutACameraSetUp) {
    EditorStandIn e;
    e.editor.show();
    // Both controllers drive the same button: default settings hide it, the test camera shows it.
    CameraController none(&e.editor, e.button, CameraSettings(), dir.path(), e.hooks());
    EXPECT_FALSE(e.button->isVisible());
    CameraController set(&e.editor, e.button, TestCamera(), dir.path(), e.hooks());
    EXPECT_TRUE(e.button->isVisible());
}

TEST_F(CameraButton, RefusesWithoutAFullIdNumberOrAName) {
    EditorStandIn e;
    CameraController c(&e.editor, e.button, TestCamera(), dir.path(), e.hooks());
    // Seventeen digits, one short of a full number; the second click has an empty name. Each click
    // gives one prompt, in order, and no window opens.
    e.who.idNumber = QStringLiteral("37020219900101123");
    e.button->click();
    e.who = {QString(), QStringLiteral("370202199001011234")};
    e.button->click();
    EXPECT_EQ(prompt.texts(),
              (QStringList{camera_controller_text::kBadIdNumber, camera_controller_text::kNoName}));
    EXPECT_EQ(c.window(), nullptr);
}

TEST_F(CameraButton, OneWindowPerEditorShownAgainWithTheCurrentNameAndItsPhotoHandedOn) {
    EditorStandIn e;
    e.editor.show();
    CameraController c(&e.editor, e.button, TestCamera(), dir.path(), e.hooks());
    e.button->click();
    CCameraDlg* window = c.window();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isWindow()) << "a window of its own beside the editor";
    // Hiding the window leaves capture running; the next click reuses the same window and passes
    // it the current name.
    window->findChild<QToolButton*>("hideButton")->click();
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(window->capture().running()) << "hiding keeps the camera on";

    e.who.name = QStringLiteral("李四");
    e.button->click();
    EXPECT_EQ(c.window(), window) << "created once";
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->interviewee().name, "李四");

    // Waits up to 10 s for a first frame, since a photo needs one; the file lands in "视频照片" as
    // "idNumber(name).bmp".
    QTRY_VERIFY_WITH_TIMEOUT(!window->preview()->frame().isNull(), 10000);
    window->takePhoto();
    QTRY_COMPARE_WITH_TIMEOUT(e.photos.size(), 1, 10000);
    EXPECT_EQ(e.photos[0], dir.path() + "/视频照片/370202199001011234(李四).bmp");
}

TEST_F(CameraButton, TheWindowGoesWithItsEditorAndFinishesItsRecording) {
    // Held by unique_ptr so reset() destroys the editor partway through the test.
    auto e = std::make_unique<EditorStandIn>();
    // The editor owns its controller, and the controller's window.
    auto* c = new CameraController(&e->editor, e->button, TestCamera(), dir.path(), e->hooks());
    e->button->click();
    CCameraDlg* window = c->window();
    ASSERT_TRUE(window);
    window->startRecording();
    const QString video = window->capture().recordingPath();
    // Waits for at least 15 recorded frames; destroying the editor then destroys the window
    // exactly once, and the recording must be readable with one video stream.
    QTRY_VERIFY_WITH_TIMEOUT(window->capture().counts().recorded >= 15, 20000);
    QSignalSpy gone(window, &QObject::destroyed);
    e.reset();
    EXPECT_EQ(gone.size(), 1);
    const MediaInfo info = Discover(video);
    EXPECT_TRUE(info.read) << info.output.toStdString();
    EXPECT_EQ(info.videoStreams, 1);
}

} // namespace

// The program's editor with camera.conf in its program directory: the photo
// taken in its camera window is the one its next save stores.
class EditorWithCamera : public StoreFixture {
protected:
    ScriptedPrompt prompt;
};

TEST_F(EditorWithCamera, ThePhotoTakenIsSavedWithTheTranscript) {
    InstallPrompt(&prompt);
    // camera.conf in the fixture folder turns the camera on for the real editor, so its
    // cameraButton exists and is shown.
    writeFile("camera.conf", "video=videotestsrc\n");
    CJyxMakeDlg editor(nullptr, {}, EditorCommands{}, conn);
    editor.show();
    editor.findChild<QLineEdit*>("idNumber")->setText(QStringLiteral("110101199003071236"));
    editor.findChild<QLineEdit*>("name")->setText(QStringLiteral("李晓明"));
    auto* button = editor.findChild<QPushButton*>("cameraButton");
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isVisible());
    button->click();
    CCameraDlg* window = editor.findChild<CCameraDlg*>();
    ASSERT_NE(window, nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(!window->preview()->frame().isNull(), 10000);
    window->takePhoto();
    const QString photo = dir.path() + "/视频照片/110101199003071236(李晓明).bmp";
    // The editor takes the photo path through its hook once the file is written.
    QTRY_COMPARE_WITH_TIMEOUT(editor.photoPath(), photo, 10000);

    ASSERT_TRUE(editor.save(false));
    QFile file(photo);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The stored jyx_headpic value is the photo's bytes followed by one zero byte.
    EXPECT_EQ(rawContent(editor.session().recordId().toStdString(), "jyx_headpic"),
              file.readAll().toStdString() + '\0');
    window->close();
    InstallPrompt(nullptr);
}

TEST_F(EditorWithCamera, NoButtonWithoutACameraSetUp) {
    CJyxMakeDlg editor(nullptr, {}, EditorCommands{}, conn);
    EXPECT_EQ(editor.findChild<QPushButton*>("cameraButton"), nullptr);
}
