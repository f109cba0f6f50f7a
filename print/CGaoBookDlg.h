// "告知书": the notification letters an officer reads to the interviewee.
// The record server's letter page is fetched and shown (links on the same
// server open in the window, others in the system browser); its text is
// asked for separately and read aloud. "打开" shows a Word letter of the
// program's "告知书" folder instead and reads it; other files open with their
// default program. "朗读" reads (and resumes after "暂停"), "停止" and
// closing cut the speech. The layout is resources/ui/CGaoBookDlg.ui.
#pragma once

#include "app/AppContext.h"
#include "net/ServerConventions.h"
#include "ui/FramedDialog.h"

#include <QUrl>

#include <functional>
#include <memory>

class PcmOutput;
class QTextBrowser;
class ReadAloud;
class SpeechVoice;
struct LetterFileText;
struct LetterPage;
namespace Ui {
class CGaoBookDlg;
}

// What the window works with; DefaultLetterSetup() gives the program's.
struct LetterWindowSetup {
    ServerSettings server;
    SessionValues session;
    QString lettersDir; // where "打开" starts
    // The voice and the audio output; empty: espeak-ng and the default
    // output, made on the first reading.
    std::shared_ptr<SpeechVoice> voice;
    std::shared_ptr<PcmOutput> output;
    // Opens a page in the system browser or a file with its default program.
    std::function<void(const QUrl&)> openExternally;
};
LetterWindowSetup DefaultLetterSetup();

// What a click on a link of a letter page does: pages of the same server
// open in the window, other web pages in the system browser, anything else
// nothing.
enum class LetterLink { InWindow, External, Ignore };
LetterLink LetterLinkAction(const QUrl& page, const QUrl& resolvedLink);
// A letter file's text as the window shows it: the first line as the
// centred title, each further line a paragraph.
QString LetterTextHtml(const QString& text);
// A page's bytes as text: the charset its header or meta element names, else UTF-8.
QString DecodeLetterPage(const QByteArray& bytes);

class CGaoBookDlg : public FramedDialog {
    Q_OBJECT
public:
    CGaoBookDlg(QWidget* parent, LetterWindowSetup setup);
    ~CGaoBookDlg() override;

    QTextBrowser* view() const;
    // The text "朗读" reads; empty until a letter with text was shown.
    const QString& readText() const { return m_readText; }
    // The address of the page shown, empty when none is.
    const QString& pageAddress() const { return m_pageAddress; }
    QString note() const;
    bool loading() const { return m_loading; }
    // The reading engine; nullptr before the first reading.
    ReadAloud* reader() const { return m_reader; }

public slots:
    // Asks the server for its letter page, shows it and takes its text.
    void loadServerLetter();
    // Shows the page at `address` of the server and takes its text.
    void loadPage(const QString& address);
    // "打开": a file chosen in the letters folder.
    void openLetterFile();
    void openFile(const QString& path);
    void readAloud(); // "朗读"
    void pause();     // "暂停"
    void stop();      // "停止"
    void openInBrowser();
    void reject() override;

signals:
    // A page, a file's text or a failure has arrived (the window is idle again).
    void loadFinished();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void showPage(const LetterPage& page, unsigned request);
    void showFileText(const QString& path, const LetterFileText& text, unsigned request);
    void followLink(const QUrl& link);
    void setNote(const QString& note);
    void setLoading(bool loading, const QString& note = {});
    void updateButtons();

    std::unique_ptr<Ui::CGaoBookDlg> m_ui;
    LetterWindowSetup m_setup;
    QString m_readText;
    QString m_pageAddress;
    QString m_filePath;
    ReadAloud* m_reader = nullptr;
    bool m_loading = false;
    unsigned m_request = 0; // a result of an older request is dropped
};
