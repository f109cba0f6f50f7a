// The separate programs of the print dialog's devices: the 5-inch signature
// pad's program and the document camera's program. Each is addressed over a
// local socket named by its window text, and answers on the print dialog's
// socket "PrintDlg" (messages framed as in CopyData.h).
//
//   print dialog -> pad program     code 1 signature, 2 closing statement,
//                                   3 fingerprint; parameter 2; the bytes
//                                   drive text + ";" + ID number (no zero)
//   pad program  -> print dialog    code 4 a signature was written,
//                                   code 3 the fingerprint was written
//   camera       -> print dialog    code 100 the pictures are taken
//   print dialog -> camera          parameter 2, the bytes "test"
#pragma once

#include "devices/CopyData.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;
class QLocalSocket;

inline constexpr const char* kPrintDlgSocketName = "PrintDlg";
inline constexpr const char* kPadProgramSocketName = "usbhid5inchdemo";
inline constexpr const char* kDocumentCameraSocketName = "司法笔录软件高拍仪";

namespace device_code {
inline constexpr quint32 kPadSignature = 1;
inline constexpr quint32 kPadClosing = 2;
inline constexpr quint32 kPadFingerprint = 3;
inline constexpr quint32 kSignatureWritten = 4;
inline constexpr quint32 kFingerprintWritten = 3;
inline constexpr quint32 kCameraDone = 100;
inline constexpr quint32 kParameter = 2; // the parameter of every request we send
} // namespace device_code

inline constexpr char kCameraTestText[] = "test";

// The pad's capture request: drive text, ";", the interviewee's ID number.
CopyDataMessage PadRequest(quint32 code, const QString& driveText, const QString& idNumber);
// The camera program's notice after its pictures became a PDF.
CopyDataMessage CameraTestNotice();

// Whether a program listens on `socketName` (its window exists).
bool PeerListens(const QString& socketName, int timeoutMs = 200);

// Starts `program` detached in `workDir` (made when missing). False with
// `error` set when it cannot be started.
bool StartDeviceProgram(const QString& program, const QStringList& arguments,
                        const QString& workDir, QString* error = nullptr);

// The print dialog's socket: every complete message that arrives is handed
// on as it came. Only programs of the same user may connect.
class CopyDataListener : public QObject {
    Q_OBJECT
public:
    explicit CopyDataListener(QString serverName, QObject* parent = nullptr);
    ~CopyDataListener() override;

    // Starts listening; a socket file left by an ended program is replaced.
    // False while another live program listens under the name.
    bool listen();
    bool isListening() const;
    QString serverName() const { return m_name; }
    QString errorString() const;

signals:
    void received(quint32 code, quint32 parameter, const QByteArray& data);

private:
    void accept();
    void readFrom(QLocalSocket* socket);

    QString m_name;
    QLocalServer* m_server = nullptr;
    QHash<QLocalSocket*, QByteArray> m_pending;
};
