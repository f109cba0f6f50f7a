// The editor's "录像拍照": the button is shown only when a camera is set up
// (camera.conf in the program directory). A click checks the interviewee's
// ID number and name, creates the camera window on first use (owned by the
// editor, kept until the editor goes) and afterwards only hands it the
// current name and ID number and shows it again. A photo taken there goes
// to the editor through `takePhoto`, which makes it the editor's card photo:
// the photo frame shows it and the next save stores it with the record.
#pragma once

#include "devices/CCameraDlg.h"
#include "devices/CameraMedia.h"
#include "devices/CameraSettings.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class EditorCommandRow;
class QAbstractButton;
class QWidget;

namespace camera_controller_text {
inline constexpr const char* kBadIdNumber = "您输入的被询问人身份证号码不正确！";
inline constexpr const char* kNoName = "姓名不能为空！";
} // namespace camera_controller_text

class CameraController : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        std::function<Interviewee()> interviewee;            // the editor's fields now
        std::function<void(const QString& photo)> takePhoto; // the photo file just saved
    };

    // `button` is the editor's "录像拍照"; it is hidden unless `settings` name a camera.
    CameraController(QWidget* editor, QAbstractButton* button, CameraSettings settings,
                     QString programDir, Hooks hooks);

    // Adds "录像拍照" to the editor's command row when a camera is set up in
    // `programDir`; otherwise nothing, so the row looks as delivered. The
    // controller belongs to `editor`.
    static CameraController* AddTo(EditorCommandRow& row, QWidget* editor,
                                   const QString& programDir, Hooks hooks);

    // The button's click.
    void open();
    // The window once it was opened.
    CCameraDlg* window() const { return m_window; }

private:
    QWidget* m_editor;
    CameraSettings m_settings;
    QString m_programDir;
    Hooks m_hooks;
    QPointer<CCameraDlg> m_window;
};
