// The captures of the print dialog, without a window: the signature, the
// closing-statement signature and the fingerprint with the 10-inch pad (the
// local signature service, asked on a worker thread), the 5-inch pad (its
// program, over local sockets) or an image signed on screen; and the
// document camera, whose pictures become a PDF.
//
// Every capture ends on the GUI thread: the image file written, the images
// stored in the record (checked), the preview told to redraw, and one notice
// for the user. One capture runs at a time; a second one is refused with a
// short notice.
#pragma once

#include "net/SignatureService.h"
#include "print/SignatureSettings.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <optional>

class CopyDataListener;
class Database;
class QTimer;

struct CaptureTarget {
    QString recordId;
    QString idNumber; // names the image files
    QString name;     // the interviewee, for the sign request
    QString typeName; // names the document camera's PDF
};

namespace signature_text {
inline constexpr const char* kSigned = "签名完成！";
inline constexpr const char* kClosingSigned = "结束语签写完成！";
inline constexpr const char* kFingerprinted = "指纹录制完成！";
inline constexpr const char* kBusy = "正在采集签名或指纹，请先完成当前的采集。";
inline constexpr const char* kNoIdNumber =
    "被询问人没有身份证号，签名图片无法保存。请先填写身份证号并保存笔录。";
inline constexpr const char* kBadIdNumber = "被询问人身份证号中有不能用于文件名的字符：";
inline constexpr const char* kNotSaved = "请先保存笔录，再签名或录指纹。";
inline constexpr const char* kStoreFailed = "签名图片未能保存到笔录中，图片文件已保留在：";
inline constexpr const char* kWriteFailed = "签名图片无法写入：";
inline constexpr const char* kPadNoAnswer = "5寸手写屏程序没有响应，请检查手写屏程序是否已打开。";
inline constexpr const char* kPadNoImage = "没有收到手写屏的图片：";
inline constexpr const char* kNoReplies = "无法接收手写屏和高拍仪程序的消息：";
inline constexpr const char* kCameraRunning = "高拍仪程序已经打开。";
inline constexpr const char* kCameraSaved = "高拍仪图片已保存为PDF文件：";
inline constexpr const char* kPadKindNotSaved = "手写屏类型未能保存：";
} // namespace signature_text

// The local socket names of the peers; tests choose names of their own.
struct DeviceSockets {
    QString printDlg = QString::fromUtf8("PrintDlg");
    QString pad = QString::fromUtf8("usbhid5inchdemo");
    QString camera = QString::fromUtf8("司法笔录软件高拍仪");
};

// "<dir>/<base>.pdf", or "<base>(2).pdf", "(3)"... when that file exists, so
// an earlier document-camera PDF (whose pictures are gone) is never replaced.
QString UnusedPdfPath(const QString& dir, const QString& base);
// "<program dir>/导出文档/<ID number>_<type>_<name>[(n)].pdf"
QString CameraPdfPath(const QString& programDir, const CaptureTarget& target);

class SignatureCapture : public QObject {
    Q_OBJECT
public:
    SignatureCapture(Database& db, SignatureSettings settings, CaptureTarget target,
                     QString programDir, QObject* parent = nullptr);
    ~SignatureCapture() override;

    const SignatureSettings& settings() const { return m_settings; }
    void setSockets(DeviceSockets sockets) { m_sockets = std::move(sockets); }
    const DeviceSockets& sockets() const { return m_sockets; }
    // How long a started pad program may take to answer, and how long a
    // capture on the pad may take before a new one may start.
    void setPadTimes(int startWaitMs, int replyWaitMs);

    // Whether an image of this transcript can be kept; a notice otherwise.
    bool canCapture();
    bool busy() const { return m_serviceRunning || m_padPending.has_value(); }

    // A capture with the 10-inch or the 5-inch pad (the screen pad is signed
    // in a window, whose image comes to acceptImage).
    void capture(CaptureKind kind, PadKind pad, const QString& scaleText);
    // An image captured on screen or by the service: written to its file,
    // stored in the record, the preview redrawn, the user told.
    void acceptImage(CaptureKind kind, const QByteArray& png);
    // jyx_config.jyx_1 = the pad kind.
    void rememberPadKind(PadKind pad);

    void startDocumentCamera();

signals:
    void notice(const QString& text, bool warning);
    void imagesChanged();
    void busyChanged(bool busy);
    // The document camera's PDF was written or failed (after its notice).
    void cameraPdfDone(const QString& path, bool written);

private:
    void startService(CaptureKind kind, const QString& scaleText);
    void serviceDone(CaptureKind kind, const ServiceCaptureResult& result);
    void startPad(CaptureKind kind);
    void waitForPad();
    void sendPadRequest();
    void endPad();
    void deviceMessage(quint32 code, quint32 parameter, const QByteArray& data);
    void padWritten(CaptureKind kind);
    void storeAndAnnounce(CaptureKind kind);
    bool ensureListening();
    void writeCameraPdf();
    void say(const char* text, bool warning, const QString& more = {});

    Database& m_db;
    SignatureSettings m_settings;
    CaptureTarget m_target;
    QString m_dir;
    DeviceSockets m_sockets;
    CopyDataListener* m_listener = nullptr;
    std::shared_ptr<std::atomic<bool>> m_cancel;
    bool m_serviceRunning = false;
    std::optional<CaptureKind> m_padPending;
    QTimer* m_padTimer = nullptr; // polls for a starting program, then times the capture
    int m_padStartWaitMs = 5000;
    int m_padReplyWaitMs = 10 * 60 * 1000;
    int m_padWaited = 0;
    bool m_cameraWriting = false;
};
