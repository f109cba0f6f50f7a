/*
 * Runs signature, closing-statement and fingerprint captures for one transcript record, and the
 * document camera. `capture` checks the busy state and the target, then either asks the 10-inch
 * service on a worker (m_serviceRunning) or contacts the 5-inch pad program (m_padPending). One
 * timer first polls for the pad program's socket and then, made single-shot, limits the wait for
 * its reply. Replies arrive through a CopyDataListener as deviceMessage codes, and images from
 * both pads end in storeAndAnnounce. A camera-done message makes a worker turn the camera's
 * pictures into a PDF under an unused name.
 */
#include "print/SignatureCapture.h"

#include "app/Clock.h"
#include "app/Database.h"
#include "devices/CameraMedia.h"
#include "devices/DevicePrograms.h"
#include "net/Worker.h"
#include "print/CapturedImages.h"
#include "print/PdfTranscript.h"
#include "print/PrintJob.h"
#include "print/SignatureFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>

namespace {

// This is the polling interval while a started pad program is awaited; each tick adds it to
// m_padWaited.
constexpr int kPollMs = 100;

// The text that locates the device programs on the machine they run on
// (a drive on Windows); empty here, as it always was.
const QString kDriveText;

// Maps the kind to the code sent in the pad request. The trailing return covers a value outside
// the enum.
quint32 PadCode(CaptureKind kind) {
    switch (kind) {
    case CaptureKind::Signature:
        return device_code::kPadSignature;
    case CaptureKind::Closing:
        return device_code::kPadClosing;
    case CaptureKind::Fingerprint:
        return device_code::kPadFingerprint;
    }
    return device_code::kPadSignature;
}

const char* DoneText(CaptureKind kind) {
    switch (kind) {
    case CaptureKind::Signature:
        return signature_text::kSigned;
    case CaptureKind::Closing:
        return signature_text::kClosingSigned;
    case CaptureKind::Fingerprint:
        return signature_text::kFingerprinted;
    }
    return signature_text::kSigned;
}

struct CameraPdfResult {
    int result = 0; // as WriteCameraPictures answers
    QString path;
    PdfWriteResult written;
};

} // namespace

// If "a.pdf" and "a(2).pdf" both exist, the loop goes on to "a(3).pdf"; numbering starts at 2.
QString UnusedPdfPath(const QString& dir, const QString& base) {
    QString path = QDir(dir).filePath(base + QStringLiteral(".pdf"));
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = QDir(dir).filePath(base + QStringLiteral("(%1).pdf").arg(n));
    return path;
}

QString CameraPdfPath(const QString& programDir, const CaptureTarget& t) {
    const QString dir = QDir(programDir).filePath(QString::fromUtf8(print_text::kExportDir));
    // ID "123", type "X" and name "Y" give the base "123_X_Y", passed through FileNamePart as a
    // whole.
    return UnusedPdfPath(dir, FileNamePart(t.idNumber + u'_' + t.typeName + u'_' + t.name));
}

// The cancel flag is shared so that a worker's copy of it stays valid after this object is
// destroyed.
SignatureCapture::SignatureCapture(Database& db, SignatureSettings settings, CaptureTarget target,
                                   QString programDir, QObject* parent)
    : QObject(parent), m_db(db), m_settings(std::move(settings)), m_target(std::move(target)),
      m_dir(std::move(programDir)), m_cancel(std::make_shared<std::atomic<bool>>(false)),
      m_padTimer(new QTimer(this)) {
    connect(m_padTimer, &QTimer::timeout, this, &SignatureCapture::waitForPad);
}

SignatureCapture::~SignatureCapture() {
    // A request still waiting for the service ends now; its result is dropped.
    m_cancel->store(true);
}

void SignatureCapture::setPadTimes(int startWaitMs, int replyWaitMs) {
    m_padStartWaitMs = startWaitMs;
    m_padReplyWaitMs = replyWaitMs;
}

void SignatureCapture::say(const char* text, bool warning, const QString& more) {
    emit notice(QString::fromUtf8(text) + more, warning);
}

// The checks run in this order: an empty ID, an ID unfit for a file name, then a record that is
// not in the table.
bool SignatureCapture::canCapture() {
    const QString& id = m_target.idNumber;
    if (id.isEmpty()) {
        say(signature_text::kNoIdNumber, true);
        return false;
    }
    // The ID number names files: it must not lead anywhere else.
    if (FileNamePart(id) != id || id.startsWith(u'.')) {
        say(signature_text::kBadIdNumber, true, id);
        return false;
    }
    CDBRecordSet set =
        m_db.query("select jyx_id from jyx_content where jyx_id=?",
                   SqlArgs().col(schema::jyx_content, "jyx_id", m_target.recordId.toStdString()));
    // An empty record id and an id with no row both get the not-saved notice.
    if (m_target.recordId.isEmpty() || set.IsEof()) {
        say(signature_text::kNotSaved, true);
        return false;
    }
    return true;
}

void SignatureCapture::rememberPadKind(PadKind pad) {
    const auto& c = schema::jyx_config;
    // The pad kind lives in config row 1. A failed update is only reported and never stops a
    // capture.
    if (!m_db.exec("update jyx_config set jyx_1=? where jyx_id=?",
                   SqlArgs().col(c, "jyx_1", PadKindValue(pad)).col(c, "jyx_id", "1")))
        say(signature_text::kPadKindNotSaved, true, QString::fromStdString(m_db.lastError()));
}

void SignatureCapture::capture(CaptureKind kind, PadKind pad, const QString& scaleText) {
    // Only a pending pad capture whose program no longer listens is reset; a running service
    // request always refuses the new capture.
    if (busy()) {
        // A pad program that has gone away will never answer: start afresh.
        if (m_padPending && !PeerListens(m_sockets.pad)) {
            endPad();
        } else {
            say(signature_text::kBusy, false);
            return;
        }
    }
    if (!canCapture())
        return;
    // Pad kinds other than these two start nothing here.
    if (pad == PadKind::TenInch)
        startService(kind, scaleText);
    else if (pad == PadKind::FiveInch)
        startPad(kind);
}

void SignatureCapture::startService(CaptureKind kind, const QString& scaleText) {
    rememberPadKind(PadKind::TenInch);
    ServiceCaptureSetup setup;
    setup.port = m_settings.servicePort;
    setup.kind = kind;
    setup.name = m_target.name.toStdString();
    setup.percentage = SignPercentage(scaleText);
    // The clock is read through this lambda on the worker thread.
    setup.nowMs = [] { return CurrentClock().now().toMSecsSinceEpoch(); };
    m_serviceRunning = true;
    emit busyChanged(true);
    // The worker gets copies of the setup and the cancel flag, not `this`; serviceDone receives
    // the result.
    RunWorker<ServiceCaptureResult>(
        this, [setup, cancel = m_cancel] { return RunServiceCapture(setup, cancel.get()); },
        [this, kind](ServiceCaptureResult& result) { serviceDone(kind, result); });
}

void SignatureCapture::serviceDone(CaptureKind kind, const ServiceCaptureResult& result) {
    m_serviceRunning = false;
    // busy() reports both flags, so the signal reflects any pad capture still pending.
    emit busyChanged(busy());
    switch (result.outcome) {
    case ServiceCaptureResult::Outcome::Captured:
        acceptImage(kind, result.png);
        break;
    case ServiceCaptureResult::Outcome::Stopped:
        if (!result.message.isEmpty())
            emit notice(result.message, true);
        break;
    // These outcomes end without a notice.
    case ServiceCaptureResult::Outcome::Unreachable: // the client has asked already
    case ServiceCaptureResult::Outcome::Cancelled:
        break;
    }
}

// The listener is created once and reused, but listening is attempted on every call.
bool SignatureCapture::ensureListening() {
    if (!m_listener) {
        m_listener = new CopyDataListener(m_sockets.printDlg, this);
        connect(m_listener, &CopyDataListener::received, this, &SignatureCapture::deviceMessage);
    }
    if (m_listener->listen())
        return true;
    say(signature_text::kNoReplies, true, m_listener->errorString());
    return false;
}

void SignatureCapture::startPad(CaptureKind kind) {
    if (!ensureListening())
        return;
    // Setting the pending kind is what makes busy() true for a pad capture.
    m_padPending = kind;
    emit busyChanged(true);
    // If the pad program's socket is already there, the request goes out at once without polling.
    if (PeerListens(m_sockets.pad)) {
        sendPadRequest();
        return;
    }
    QString error;
    if (!StartDeviceProgram(m_settings.padProgram, {kDriveText}, PadProgramDir(m_dir), &error)) {
        endPad();
        emit notice(error, true);
        return;
    }
    // The program opens its window (its socket) after a moment.
    m_padWaited = 0;
    m_padTimer->start(kPollMs);
}

void SignatureCapture::waitForPad() {
    if (!m_padPending) {
        m_padTimer->stop();
        return;
    }
    // The timer's single-shot flag tells the two phases apart: it repeats while polling and is
    // single-shot once a request has been sent.
    if (!m_padTimer->isSingleShot()) { // waiting for a started program
        m_padWaited += kPollMs;
        // With the default 5000 ms start wait, polling gives up after 50 ticks of 100 ms; each
        // probe waits up to 50 ms.
        if (PeerListens(m_sockets.pad, 50)) {
            m_padTimer->stop();
            sendPadRequest();
        } else if (m_padWaited >= m_padStartWaitMs) {
            endPad();
            say(signature_text::kPadNoAnswer, true);
        }
        return;
    }
    // Nothing came back from the pad in time: the capture is given up, so
    // the next click starts a new one.
    endPad();
}

void SignatureCapture::sendPadRequest() {
    if (!m_padPending)
        return;
    // A request that cannot be delivered ends the capture, so the next click can start anew.
    if (!SendCopyData(m_sockets.pad,
                      PadRequest(PadCode(*m_padPending), kDriveText, m_target.idNumber))) {
        endPad();
        say(signature_text::kPadNoAnswer, true);
        return;
    }
    // The 5-inch kind is remembered only after the pad has taken the request.
    rememberPadKind(PadKind::FiveInch);
    // After the request, the single-shot timer bounds the wait for the image, 600000 ms by
    // default.
    m_padTimer->setSingleShot(true);
    m_padTimer->start(m_padReplyWaitMs);
}

void SignatureCapture::endPad() {
    m_padTimer->stop();
    // The timer is returned to repeating mode, so the next startPad polls again.
    m_padTimer->setSingleShot(false);
    const bool was = busy();
    m_padPending.reset();
    // busyChanged is emitted only when the state really changes.
    if (was != busy())
        emit busyChanged(busy());
}

void SignatureCapture::deviceMessage(quint32 code, quint32, const QByteArray&) {
    // A camera-done message is handled whether or not a pad capture is pending.
    if (code == device_code::kCameraDone) {
        writeCameraPdf();
        return;
    }
    if (!m_padPending)
        return; // nothing asked for: a late or stray message
    const CaptureKind kind = *m_padPending;
    // Signature and closing captures answer with the signature code, fingerprints with their own.
    // A mismatched code is ignored and the wait goes on.
    if (code == device_code::kSignatureWritten && kind != CaptureKind::Fingerprint)
        padWritten(kind);
    else if (code == device_code::kFingerprintWritten && kind == CaptureKind::Fingerprint)
        padWritten(kind);
}

void SignatureCapture::padWritten(CaptureKind kind) {
    // The capture ends first, so the busy state clears even when no image turns up.
    endPad();
    const QString path = CaptureImagePath(m_dir, m_target.idNumber, kind);
    // The pad program writes the image file itself; here it is only checked for being readable.
    if (!IsReadableImage(path)) {
        say(signature_text::kPadNoImage, true, path);
        return;
    }
    storeAndAnnounce(kind);
}

void SignatureCapture::acceptImage(CaptureKind kind, const QByteArray& png) {
    const QString path = CaptureImagePath(m_dir, m_target.idNumber, kind);
    QString error;
    if (!WriteCaptureImage(path, png, &error)) {
        say(signature_text::kWriteFailed, true, path + u'\n' + error);
        return;
    }
    storeAndAnnounce(kind);
}

void SignatureCapture::storeAndAnnounce(CaptureKind kind) {
    QString error;
    const bool stored =
        StoreSignatureImages(m_db, m_target.recordId, m_dir, m_target.idNumber, &error);
    // imagesChanged is emitted even when storing fails, because the image file on disk has
    // changed.
    emit imagesChanged();
    if (!stored) {
        say(signature_text::kStoreFailed, true, m_dir + u'\n' + error);
        return;
    }
    say(DoneText(kind), false);
}

void SignatureCapture::startDocumentCamera() {
    if (!ensureListening())
        return;
    // The camera program is only started; it does not count as a capture and leaves busy()
    // unchanged.
    if (PeerListens(m_sockets.camera)) {
        say(signature_text::kCameraRunning, false);
        return;
    }
    // The parameters are the drive text (here empty) and ";1", "1;1" without one.
    const QString parameters =
        kDriveText.isEmpty() ? QStringLiteral("1;1") : kDriveText + QStringLiteral(";1");
    QString error;
    if (!StartDeviceProgram(m_settings.cameraProgram, {parameters}, CameraProgramDir(m_dir),
                            &error))
        emit notice(error, true);
}

void SignatureCapture::writeCameraPdf() {
    // The guard drops further camera-done messages until the current PDF is finished.
    if (m_cameraWriting)
        return; // the pictures are being put into a PDF already
    m_cameraWriting = true;
    const QString pictures = CameraPictureDir(m_dir);
    const QString dir = QDir(m_dir).filePath(QString::fromUtf8(print_text::kExportDir));
    // Copies are captured so the worker never touches `this`.
    const CaptureTarget target = m_target;
    const QString programDir = m_dir;
    // Many pictures take a while: they are drawn on a worker.
    RunWorker<CameraPdfResult>(
        this,
        [=] {
            CameraPdfResult r;
            // The export directory is made before CameraPdfPath looks for an unused name in it.
            QDir().mkpath(dir);
            r.path = CameraPdfPath(programDir, target);
            r.result = CPdfTranscript().WriteCameraPictures(r.path, pictures, &r.written);
            return r;
        },
        [this](CameraPdfResult& r) {
            m_cameraWriting = false;
            const QString warnings =
                r.written.warnings.isEmpty() ? QString() : u'\n' + r.written.warnings.join(u'\n');
            // A result of 1 means the PDF was written.
            if (r.result == 1) {
                // The program hears it first: the notice waits for the user.
                SendCopyData(m_sockets.camera, CameraTestNotice(), 500);
                say(signature_text::kCameraSaved, false, r.path + warnings);
            } else {
                // Without a message from the writer, the general cannot-create text is shown.
                const QString message = r.written.message.isEmpty()
                                            ? QString::fromUtf8(kPdfCannotCreate)
                                            : r.written.message;
                emit notice(message + warnings, true);
            }
            // This is emitted in both cases, after the notice.
            emit cameraPdfDone(r.path, r.result == 1);
        });
}
