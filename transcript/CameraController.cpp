/*
 * Controller for the camera button. The constructor shows the button only when the settings name a
 * camera and connects its click to open, while AddTo reads the settings first and adds no button
 * at all without a camera. open reads the interviewee through the hooks, refuses bad input, and
 * then shows one camera window that is created lazily and reused.
 */
#include "transcript/CameraController.h"

#include "devices/CCameraDlg.h"
#include "transcript/EditorCommandRow.h"
#include "ui/Prompt.h"

#include <QAbstractButton>
#include <QPushButton>

CameraController::CameraController(QWidget* editor, QAbstractButton* button,
                                   CameraSettings settings, QString programDir, Hooks hooks)
    : QObject(editor), m_editor(editor), m_settings(std::move(settings)),
      m_programDir(std::move(programDir)), m_hooks(std::move(hooks)) {
    // Through AddTo the settings always name a camera, so only direct construction can leave the
    // button hidden.
    button->setVisible(m_settings.hasCamera());
    connect(button, &QAbstractButton::clicked, this, &CameraController::open);
}

CameraController* CameraController::AddTo(EditorCommandRow& row, QWidget* editor,
                                          const QString& programDir, Hooks hooks) {
    CameraSettings settings = ReadCameraSettings(programDir);
    if (!settings.hasCamera())
        return nullptr;
    QPushButton* button =
        row.addFeatureButton(QStringLiteral("cameraButton"), QStringLiteral("录像拍照"));
    return new CameraController(editor, button, std::move(settings), programDir, std::move(hooks));
}

void CameraController::open() {
    const Interviewee who = m_hooks.interviewee();
    // This checks length only: a 17-character number is refused, and any string of 18 or more
    // characters passes.
    if (who.idNumber.size() < 18) {
        Messages().show(m_editor, QString::fromUtf8(camera_controller_text::kBadIdNumber));
        return;
    }
    if (who.name.isEmpty()) {
        Messages().show(m_editor, QString::fromUtf8(camera_controller_text::kNoName));
        return;
    }
    // m_window is a QPointer, so a window that has been destroyed reads as null here and a fresh
    // one is built.
    if (!m_window) {
        // A window of its own (not drawn inside the editor), destroyed with it.
        m_window = new CCameraDlg(m_settings, m_programDir, m_editor);
        // Connected once, when the window is created, so reopening it never adds duplicate photo
        // handlers.
        connect(m_window, &CCameraDlg::photoTaken, this,
                [this](const QString& path) { m_hooks.takePhoto(path); });
    }
    // Called on every open, so a reused window gets the name and ID number as they are now.
    m_window->setInterviewee(who);
    m_window->showCamera();
}
