/*
 * The camera dialog: it drives a CCapture for preview, photos and video recording, and a separate
 * AudioRecorder for WAV recordings, all saved in a media folder under the program directory.
 * Devices are chosen on the first showCamera(); buttons call the slots, and the capture's signals
 * update the preview or report results. A photo request is settled by photoSaved, photoFailed or
 * the two-second single-shot timer, and m_awaitingPhoto lets only the first of these act. While
 * video or audio records, a one-second tick draws the recording bands and stops both when free
 * space falls below kMinFreeBytes; updateButtons() recomputes the controls and starts or stops
 * that tick after each change.
 */
#include "devices/CCameraDlg.h"

#include "app/Clock.h"
#include "devices/CameraPreview.h"
#include "ui/Prompt.h"
#include "ui_CCameraDlg.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <QStorageInfo>
#include <QUrl>

namespace {

// How long a photo may take before the officer is told it is missing.
constexpr int kPhotoWaitMs = 2000;

enum class Glyph { Record, Stop, Photo, Hide };

// The icons of the four picture buttons, drawn so they need no files.
QIcon GlyphIcon(Glyph glyph) {
    // Shapes are drawn in 64-unit coordinates on a transparent pixmap; QIcon scales it to each
    // button.
    QPixmap pixmap(64, 64);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    switch (glyph) {
    case Glyph::Record:
        p.setBrush(QColor(220, 40, 40));
        p.drawEllipse(QPointF(32, 32), 22, 22);
        break;
    case Glyph::Stop:
        p.setBrush(QColor(60, 60, 60));
        p.drawRoundedRect(QRectF(14, 14, 36, 36), 4, 4);
        break;
    case Glyph::Photo:
        p.setBrush(QColor(22, 130, 220));
        p.drawRoundedRect(QRectF(6, 18, 52, 36), 6, 6);
        p.drawRect(QRectF(22, 10, 20, 10));
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(32, 36), 12, 12);
        p.setBrush(QColor(22, 130, 220));
        p.drawEllipse(QPointF(32, 36), 7, 7);
        break;
    case Glyph::Hide:
        p.setBrush(QColor(90, 90, 90));
        p.drawRect(QRectF(12, 42, 40, 7));
        break;
    }
    return QIcon(pixmap);
}

// Returns -1 when the volume cannot be queried, which enoughSpace() treats as unknown.
qint64 FolderFreeSpace(const QString& folder) {
    QStorageInfo storage(folder);
    return storage.isValid() ? storage.bytesAvailable() : -1;
}

} // namespace

// m_capture is built from m_settings, so m_settings must be declared before it. Free space and
// folder opening go through the stored callables m_freeSpace and m_openFolder, set here to the
// real implementations.
CCameraDlg::CCameraDlg(CameraSettings settings, const QString& programDir, QWidget* parent)
    : FramedDialog(parent, AllPieces), m_ui(std::make_unique<Ui::CameraForm>()),
      m_settings(std::move(settings)), m_folder(MediaFolder(programDir)), m_capture(m_settings),
      m_freeSpace(&FolderFreeSpace),
      m_openFolder([](const QString& f) { QDesktopServices::openUrl(QUrl::fromLocalFile(f)); }) {
    setObjectName("CCameraDlg");
    setTitleText(QString::fromUtf8(camera_text::kTitle));
    auto* form = new QWidget(body());
    m_ui->setupUi(form);
    bodyLayout()->addWidget(form);
    setClosingButton(m_ui->exitButton);

    m_ui->recordButton->setIcon(GlyphIcon(Glyph::Record));
    m_ui->stopButton->setIcon(GlyphIcon(Glyph::Stop));
    m_ui->photoButton->setIcon(GlyphIcon(Glyph::Photo));
    m_ui->hideButton->setIcon(GlyphIcon(Glyph::Hide));
    m_ui->settingsButton->setEnabled(false); // offers nothing to set yet
    // Without a microphone in the settings the audio list is disabled and its buttons hidden.
    m_ui->audioDevices->setEnabled(m_settings.hasMicrophone());
    m_ui->startAudioButton->setVisible(m_settings.hasMicrophone());
    m_ui->stopAudioButton->setVisible(m_settings.hasMicrophone());

    connect(m_ui->recordButton, &QToolButton::clicked, this, &CCameraDlg::startRecording);
    connect(m_ui->stopButton, &QToolButton::clicked, this, &CCameraDlg::stopRecording);
    connect(m_ui->photoButton, &QToolButton::clicked, this, &CCameraDlg::takePhoto);
    connect(m_ui->hideButton, &QToolButton::clicked, this, &QWidget::hide);
    connect(m_ui->viewButton, &QPushButton::clicked, this, &CCameraDlg::viewFolder);
    connect(m_ui->exitButton, &QPushButton::clicked, this, &CCameraDlg::exitCamera);
    connect(m_ui->closeCameraButton, &QPushButton::clicked, this, &CCameraDlg::closeCamera);
    connect(m_ui->openCameraButton, &QPushButton::clicked, this, &CCameraDlg::openCamera);
    connect(m_ui->startAudioButton, &QPushButton::clicked, this, &CCameraDlg::startAudio);
    connect(m_ui->stopAudioButton, &QPushButton::clicked, this, &CCameraDlg::stopAudio);
    // Item data holds the device index. A preview running without a recording is restarted on the
    // new device; while recording, updateButtons() disables this list.
    connect(m_ui->videoDevices, &QComboBox::activated, this, [this](int row) {
        m_capture.setVideoIndex(m_ui->videoDevices->itemData(row).toInt());
        if (!m_capture.recording() && m_capture.running())
            openCamera();
    });
    // The list is sorted by name; each entry keeps the index of its device.
    connect(m_ui->audioDevices, &QComboBox::activated, this, [this](int row) {
        m_capture.setAudioIndex(m_ui->audioDevices->itemData(row).toInt());
    });

    connect(&m_capture, &CCapture::frameReady, this, &CCameraDlg::showFrame);
    connect(&m_capture, &CCapture::photoSaved, this, &CCameraDlg::onPhotoSaved);
    connect(&m_capture, &CCapture::photoFailed, this, &CCameraDlg::onPhotoFailed);
    connect(&m_capture, &CCapture::failed, this, &CCameraDlg::onCameraFailed);
    m_photoTimer.setSingleShot(true);
    // Does nothing when a saved or failed answer already cleared the flag.
    connect(&m_photoTimer, &QTimer::timeout, this, [this] {
        if (!m_awaitingPhoto)
            return;
        m_awaitingPhoto = false;
        Messages().show(this, QString::fromUtf8(camera_text::kPhotoMissing), Prompt::Icon::Warning);
    });
    m_tick.setInterval(1000);
    connect(&m_tick, &QTimer::timeout, this, &CCameraDlg::tick);
    // Sets the initial controls: nothing records, so the tick stays stopped.
    updateButtons();
}

CCameraDlg::~CCameraDlg() {
    stopEverything();
}

CameraPreview* CCameraDlg::preview() const {
    return m_ui->preview;
}

void CCameraDlg::setInterviewee(const Interviewee& who) {
    m_who = who;
    showPhoto();
}

// A negative ChooseDevice result falls back to the first device. Video items are added in device
// order, so the current index equals the device index; audio items are sorted afterwards, so the
// current row is found by its data.
void CCameraDlg::chooseDevices() {
    m_capture.findDevices();
    QStringList video, audio;
    for (const MediaSource& s : m_capture.videoDevices())
        video << s.name;
    for (const MediaSource& s : m_capture.audioDevices())
        audio << s.name;
    m_capture.setVideoIndex(std::max(0, ChooseDevice(video, CameraMarks())));
    m_capture.setAudioIndex(std::max(0, ChooseDevice(audio, MicrophoneMarks())));
    m_ui->videoDevices->clear();
    for (int i = 0; i < video.size(); ++i)
        m_ui->videoDevices->addItem(video[i], i);
    m_ui->videoDevices->setCurrentIndex(m_capture.videoIndex());
    m_ui->audioDevices->clear();
    for (int i = 0; i < audio.size(); ++i)
        m_ui->audioDevices->addItem(audio[i], i);
    m_ui->audioDevices->model()->sort(0);
    m_ui->audioDevices->setCurrentIndex(m_ui->audioDevices->findData(m_capture.audioIndex()));
    m_devicesChosen = true;
}

// Only the first showing chooses devices, reports unrecognised settings and notes missing picture
// settings; later showings just reopen a stopped camera. The photo is refreshed each time.
void CCameraDlg::showCamera() {
    show();
    raise();
    activateWindow();
    if (!m_devicesChosen) {
        chooseDevices();
        if (!m_settings.problems.isEmpty())
            Messages().show(this,
                            QStringLiteral("camera.conf中有不能识别的设置：\n") +
                                m_settings.problems.join('\n'),
                            Prompt::Icon::Warning);
        if (!m_capture.running()) {
            openCamera();
            if (m_capture.running() && m_capture.pictureSettingsMissing())
                Messages().show(this, QString::fromUtf8(capture_text::kNoAmp));
        }
    } else if (!m_capture.running()) {
        openCamera();
    }
    showPhoto();
}

void CCameraDlg::openCamera() {
    if (!m_capture.startPreview()) {
        m_ui->preview->clearFrame();
        Messages().show(this, m_capture.errorString(), Prompt::Icon::Warning);
    }
    // The stamp is cleared on every open; showFrame() refreshes it only while one is shown.
    m_ui->preview->setStamp({});
    updateButtons();
}

// mkpath() also returns true when the folder already exists.
bool CCameraDlg::ensureFolder() {
    if (QDir().mkpath(m_folder))
        return true;
    Messages().show(this, QString::fromUtf8(camera_text::kFolderMissing).arg(m_folder),
                    Prompt::Icon::Warning);
    return false;
}

void CCameraDlg::showFrame() {
    m_ui->preview->setFrame(m_capture.latestFrame());
    // A stamp is kept current only after a photo set one; an empty stamp stays empty.
    if (!m_ui->preview->stamp().isEmpty())
        m_ui->preview->setStamp(PictureStamp(m_who.name, CurrentClock().now()));
}

// Order: folder, confirm replacing an existing photo, make sure the camera runs, then request the
// photo and start the wait.
void CCameraDlg::takePhoto() {
    if (!ensureFolder())
        return;
    const QString path = photoPath();
    if (QFileInfo::exists(path) &&
        !Messages().okCancel(this, QString::fromUtf8(camera_text::kReplacePhoto)))
        return;
    if (!m_capture.running())
        openCamera();
    if (!m_capture.running())
        return;
    // The flag is set before the request, so an answer emitted during takePhoto() is still
    // accepted.
    m_awaitingPhoto = true;
    m_capture.takePhoto(path);
    m_photoTimer.start(kPhotoWaitMs);
}

void CCameraDlg::onPhotoSaved(const QString& path) {
    if (!m_awaitingPhoto)
        return; // came too late: the officer was told it failed
    m_awaitingPhoto = false;
    m_photoTimer.stop();
    Messages().show(this, QString::fromUtf8(camera_text::kPhotoTaken));
    m_ui->preview->setStamp(PictureStamp(m_who.name, CurrentClock().now()));
    showPhoto();
    emit photoTaken(path);
}

void CCameraDlg::onPhotoFailed(const QString& message) {
    m_awaitingPhoto = false;
    m_photoTimer.stop();
    Messages().show(this, QString::fromUtf8(camera_text::kPhotoFailed).arg(message),
                    Prompt::Icon::Warning);
}

// The photo for the current interviewee, or a text placeholder when it cannot be loaded; it is
// stretched to the label less 2 pixels each way, ignoring aspect ratio.
void CCameraDlg::showPhoto() {
    QPixmap photo(photoPath());
    if (photo.isNull()) {
        m_ui->photo->setPixmap({});
        m_ui->photo->setText(QStringLiteral("照片"));
        return;
    }
    m_ui->photo->setPixmap(photo.scaled(m_ui->photo->size() - QSize(2, 2), Qt::IgnoreAspectRatio,
                                        Qt::SmoothTransformation));
}

bool CCameraDlg::enoughSpace() const {
    const qint64 free = m_freeSpace(m_folder);
    return free < 0 || free >= kMinFreeBytes; // unknown: let the write tell
}

void CCameraDlg::startRecording() {
    if (m_capture.recording()) {
        Messages().show(this, QString::fromUtf8(camera_text::kAlreadyRecording));
        return;
    }
    if (!ensureFolder())
        return;
    if (!enoughSpace()) {
        Messages().show(this, QString::fromUtf8(camera_text::kNoSpace), Prompt::Icon::Warning);
        return;
    }
    // The same start time names the file and measures the elapsed time shown by tick().
    m_recordStart = CurrentClock().now();
    const QString path = RecordingPath(m_folder, m_who, m_recordStart, ".asf");
    if (!m_capture.startRecording(path)) {
        Messages().show(this, m_capture.errorString(), Prompt::Icon::Warning);
        // Reopening restores the preview and the buttons after the failed start.
        openCamera();
        return;
    }
    // The recording goes on with an audio problem; the officer is only warned.
    if (!m_capture.audioProblem().isEmpty())
        Messages().show(this, m_capture.audioProblem(), Prompt::Icon::Warning,
                        QString::fromUtf8(capture_text::kAudioBindCaption));
    // Frames carry no photo stamp while recording; calling tick() now shows the bands without
    // waiting a second.
    m_ui->preview->setStamp({});
    tick();
    updateButtons();
}

void CCameraDlg::stopRecording() {
    if (!m_capture.recording())
        return;
    // Cancelling leaves the recording running.
    if (!Messages().okCancel(this, QString::fromUtf8(camera_text::kConfirmStop)))
        return;
    const bool ok = m_capture.stopRecording();
    // The bands are cleared whether or not stopping succeeded.
    m_ui->preview->setRecordingBands({}, {});
    updateButtons();
    if (ok)
        Messages().show(this, QString::fromUtf8(camera_text::kStopped));
    else
        Messages().show(this, m_capture.errorString(), Prompt::Icon::Warning);
}

void CCameraDlg::onCameraFailed(const QString& message) {
    m_ui->preview->setRecordingBands({}, {});
    m_ui->preview->clearFrame();
    updateButtons();
    Messages().show(this, message, Prompt::Icon::Warning);
}

void CCameraDlg::tick() {
    const QDateTime now = CurrentClock().now();
    // The title band names the interviewee; the elapsed band gets whole seconds since
    // m_recordStart, e.g. 90 after a minute and a half.
    if (m_capture.recording())
        m_ui->preview->setRecordingBands(RecordingTitle(m_who.name, now),
                                         RecordingElapsed(m_recordStart.secsTo(now)));
    // One space check covers both recordings; whichever runs is stopped and its path listed in the
    // warning.
    if ((m_capture.recording() || (m_audio && m_audio->capturing())) && !enoughSpace()) {
        QStringList saved;
        if (m_capture.recording()) {
            saved << m_capture.recordingPath();
            m_capture.stopRecording();
            m_ui->preview->setRecordingBands({}, {});
        }
        if (m_audio && m_audio->capturing()) {
            saved << m_audio->path();
            m_audio->stop();
        }
        updateButtons();
        Messages().show(this, QString::fromUtf8(camera_text::kSpaceRanOut).arg(saved.join('\n')),
                        Prompt::Icon::Warning);
    }
}

void CCameraDlg::startAudio() {
    if (!m_settings.hasMicrophone() || !ensureFolder())
        return;
    if (!enoughSpace()) {
        Messages().show(this, QString::fromUtf8(camera_text::kNoSpace), Prompt::Icon::Warning);
        return;
    }
    const QList<MediaSource>& devices = m_capture.audioDevices();
    const int index = m_capture.audioIndex();
    // An index outside the found devices, as when none were found, falls back to the microphone in
    // the settings.
    const MediaSource source =
        index >= 0 && index < devices.size() ? devices[index] : m_settings.audio;
    // The old recorder is stopped explicitly before being replaced, so its file is closed before
    // the new one opens.
    if (m_audio)
        m_audio->stop(); // a second start closes the first file properly
    m_audio = std::make_unique<AudioRecorder>(source); // the microphone chosen now
    // Each new recorder is connected afresh, since the old one goes away with its connection.
    connect(m_audio.get(), &AudioRecorder::ended, this, &CCameraDlg::onAudioEnded);
    m_audioPath = RecordingPath(m_folder, m_who, CurrentClock().now(), ".wav");
    // A failed start leaves m_audio in place but not capturing, which updateButtons() shows.
    if (!m_audio->start(m_audioPath))
        Messages().show(this, m_audio->errorString(), Prompt::Icon::Warning);
    updateButtons();
}

void CCameraDlg::stopAudio() {
    // Only a running recording is stopped, so a second click repeats no earlier error.
    if (m_audio && m_audio->capturing() && !m_audio->stop())
        Messages().show(this, m_audio->errorString(), Prompt::Icon::Warning);
    updateButtons();
}

void CCameraDlg::onAudioEnded(const QString& message) {
    // The recorder has already closed its file; only the controls and the message remain.
    updateButtons();
    if (!message.isEmpty())
        Messages().show(this, message, Prompt::Icon::Warning);
}

void CCameraDlg::viewFolder() {
    if (ensureFolder())
        m_openFolder(m_folder);
}

// The photo wait is cancelled first so a late photoSaved is ignored; then audio and capture are
// stopped and the preview is emptied. Shared by closing, exiting, reject() and the destructor.
void CCameraDlg::stopEverything() {
    m_awaitingPhoto = false;
    m_photoTimer.stop();
    if (m_audio)
        m_audio->stop();
    m_capture.stop();
    m_ui->preview->setRecordingBands({}, {});
    m_ui->preview->setStamp({});
    m_ui->preview->clearFrame();
    updateButtons();
}

void CCameraDlg::closeCamera() {
    stopEverything();
}

void CCameraDlg::exitCamera() {
    stopEverything();
    hide();
}

void CCameraDlg::reject() {
    // Closing the dialog stops everything and hides it rather than ending it.
    exitCamera();
}

void CCameraDlg::updateButtons() {
    const bool recording = m_capture.recording();
    // Both flags are read fresh, so a recording that ended on its own is reflected here.
    const bool capturing = m_audio && m_audio->capturing();
    m_ui->recordButton->setEnabled(!recording);
    m_ui->stopButton->setEnabled(recording);
    m_ui->startAudioButton->setEnabled(!capturing);
    m_ui->stopAudioButton->setEnabled(capturing);
    m_ui->videoDevices->setEnabled(!recording);
    QStringList status;
    if (recording)
        status
            << QStringLiteral("正在录像：%1").arg(QFileInfo(m_capture.recordingPath()).fileName());
    if (capturing)
        status << QStringLiteral("正在录音：%1").arg(QFileInfo(m_audio->path()).fileName());
    m_ui->status->setText(status.join('\n'));
    // The only place the tick is started or stopped.
    if (recording || capturing)
        m_tick.start();
    else
        m_tick.stop();
}
