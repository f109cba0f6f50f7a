/*
 * Implements the letter window and its free helpers. A page or file load runs on a worker thread
 * through RunWorker, and its result comes back to showPage or showFileText on the window's thread.
 * Each load takes a new number from m_request, and a result whose number is no longer current is
 * dropped, so only the latest request reaches the view. A shown letter sets m_readText, which
 * readAloud hands to a ReadAloud engine made on first use. stop is called before new content is
 * shown, on closing and on destruction, so no speech outlives its letter.
 */
#include "print/CGaoBookDlg.h"

#include "devices/EspeakVoice.h"
#include "devices/QtPcmOutput.h"
#include "devices/ReadAloud.h"
#include "net/LetterRequests.h"
#include "net/Worker.h"
#include "print/LetterFile.h"
#include "ui/Prompt.h"
#include "ui_CGaoBookDlg.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

namespace {

QString U(const std::string& s) {
    return QString::fromStdString(s);
}

bool Web(const QUrl& url) {
    return url.scheme() == QStringLiteral("http") || url.scheme() == QStringLiteral("https");
}

int PortOf(const QUrl& url) {
    return url.port(url.scheme() == QStringLiteral("https") ? 443 : 80);
}

} // namespace

LetterWindowSetup DefaultLetterSetup() {
    LetterWindowSetup setup;
    setup.server = ReadServerSettings(ProgramDir());
    setup.session = Session();
    setup.lettersDir = QString::fromStdString(ProgramPath("告知书"));
    return setup;
}

LetterLink LetterLinkAction(const QUrl& page, const QUrl& link) {
    if (!Web(link))
        return LetterLink::Ignore;
    const bool sameServer = Web(page) && link.scheme() == page.scheme() &&
                            link.host().compare(page.host(), Qt::CaseInsensitive) == 0 &&
                            PortOf(link) == PortOf(page);
    return sameServer ? LetterLink::InWindow : LetterLink::External;
}

QString DecodeLetterPage(const QByteArray& bytes) {
    const std::optional<QStringConverter::Encoding> named =
        QStringConverter::encodingForHtml(bytes);
    QStringDecoder decoder(named.value_or(QStringConverter::Utf8));
    // encodingForHtml found no charset that Qt's own converters handle, or found none at all.
    if (!named) {
        // Names Qt has no converter of its own for (GBK and kin) go through ICU.
        static const QRegularExpression charset(QStringLiteral("charset=[\"']?([A-Za-z0-9_-]+)"));
        // Only the first 1024 bytes are searched. They are read as Latin-1 so that every byte maps
        // to a character.
        const QRegularExpressionMatch m = charset.match(QString::fromLatin1(bytes.left(1024)));
        if (m.hasMatch())
            decoder = QStringDecoder(m.captured(1).toLatin1().constData());
        // An unknown name yields an invalid decoder, and the page then decodes as UTF-8.
        if (!decoder.isValid())
            decoder = QStringDecoder(QStringConverter::Utf8);
    }
    return decoder.decode(bytes);
}

QString LetterTextHtml(const QString& text) {
    // Splitting never gives an empty list, since empty text is one empty line, so first() always
    // has a line to read.
    const QStringList lines = text.split(u'\n');
    QString html = QStringLiteral("<h2 align=\"center\">") + lines.first().toHtmlEscaped() +
                   QStringLiteral("</h2>");
    for (qsizetype i = 1; i < lines.size(); ++i)
        html += QStringLiteral("<p style=\"white-space:pre-wrap\">") + lines[i].toHtmlEscaped() +
                QStringLiteral("</p>");
    return html;
}

CGaoBookDlg::CGaoBookDlg(QWidget* parent, LetterWindowSetup setup)
    : FramedDialog(parent, AllPieces), m_ui(std::make_unique<Ui::CGaoBookDlg>()),
      m_setup(std::move(setup)) {
    setObjectName("CGaoBookDlg");
    setTitleText(QStringLiteral("告知书"));
    // An empty opener is replaced here, so followLink, openInBrowser and openFile can call it
    // without checking.
    if (!m_setup.openExternally)
        m_setup.openExternally = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    auto* content = new QWidget(body());
    m_ui->setupUi(content);
    bodyLayout()->setContentsMargins(10, 8, 10, 10);
    bodyLayout()->addWidget(content);
    QFont letterFont = m_ui->letterView->font();
    letterFont.setPixelSize(18);
    m_ui->letterView->setFont(letterFont);

    connect(m_ui->openButton, &QPushButton::clicked, this, &CGaoBookDlg::openLetterFile);
    connect(m_ui->readButton, &QPushButton::clicked, this, &CGaoBookDlg::readAloud);
    connect(m_ui->pauseButton, &QPushButton::clicked, this, &CGaoBookDlg::pause);
    connect(m_ui->stopButton, &QPushButton::clicked, this, &CGaoBookDlg::stop);
    connect(m_ui->browserButton, &QPushButton::clicked, this, &CGaoBookDlg::openInBrowser);
    connect(m_ui->closeButton, &QPushButton::clicked, this, &CGaoBookDlg::reject);
    connect(m_ui->letterView, &QTextBrowser::anchorClicked, this, &CGaoBookDlg::followLink);
    setClosingButton(m_ui->closeButton);
    resize(1000, 760);
    updateButtons();
}

// Speech is cut before the window goes.
CGaoBookDlg::~CGaoBookDlg() {
    stop();
}

QTextBrowser* CGaoBookDlg::view() const {
    return m_ui->letterView;
}

QString CGaoBookDlg::note() const {
    return m_ui->noteLabel->text();
}

void CGaoBookDlg::setNote(const QString& note) {
    m_ui->noteLabel->setText(note);
    m_ui->noteLabel->setVisible(!note.isEmpty());
}

void CGaoBookDlg::setLoading(bool loading, const QString& note) {
    m_loading = loading;
    setNote(note);
    updateButtons();
}

void CGaoBookDlg::updateButtons() {
    m_ui->readButton->setEnabled(!m_readText.isEmpty());
    m_ui->browserButton->setEnabled(!m_pageAddress.isEmpty());
}

// ---------------------------------------------------------------- pages

void CGaoBookDlg::loadServerLetter() {
    loadPage({});
}

void CGaoBookDlg::loadPage(const QString& address) {
    if (!m_setup.server.configured()) {
        setNote(QString::fromUtf8(letter_text::kNoServer));
        emit loadFinished();
        return;
    }
    // Numbering the request before it starts lets showPage recognise and drop this result once a
    // newer page or file has been asked for.
    const unsigned request = ++m_request;
    setLoading(true, QStringLiteral("正在从笔录服务器取得告知书……"));
    // The worker gets copies of the settings, the session and the address, so the thread reads
    // nothing from the window.
    auto work = [server = m_setup.server, session = m_setup.session,
                 address = address.toStdString()] {
        return RequestLetterPage(server, session, address);
    };
    RunWorker<LetterPage>(this, std::move(work),
                          [this, request](LetterPage& page) { showPage(page, request); });
}

void CGaoBookDlg::showPage(const LetterPage& page, unsigned request) {
    if (request != m_request)
        return; // a later request (or a file) has taken the window
    // An empty address means no page arrived: the letter already shown stays, and only the note
    // reports what happened.
    if (!page.address.empty()) {
        // Speech of the previous letter is cut before its text is replaced.
        stop();
        m_pageAddress = U(page.address);
        m_filePath.clear();
        m_ui->fileNameEdit->clear();
        m_ui->letterView->setHtml(DecodeLetterPage(QByteArray::fromStdString(page.html)));
        m_readText = U(page.text);
    }
    setLoading(false, U(page.note));
    emit loadFinished();
}

void CGaoBookDlg::followLink(const QUrl& link) {
    const QUrl page(m_pageAddress);
    const QUrl target = page.resolved(link);
    switch (LetterLinkAction(page, target)) {
    case LetterLink::InWindow:
        loadPage(target.toString());
        break;
    case LetterLink::External:
        m_setup.openExternally(target);
        break;
    case LetterLink::Ignore:
        break;
    }
}

void CGaoBookDlg::openInBrowser() {
    if (!m_pageAddress.isEmpty())
        m_setup.openExternally(QUrl(m_pageAddress));
}

// ---------------------------------------------------------------- files

void CGaoBookDlg::openLetterFile() {
    const QString path =
        Messages().openFileName(this, QStringLiteral("打开"), m_setup.lettersDir,
                                QStringLiteral("笔录告知书 (*.*);;All Files (*.*)"));
    if (!path.isEmpty())
        openFile(path);
}

void CGaoBookDlg::openFile(const QString& path) {
    stop();
    // A new request number here also makes a page that is still being fetched be dropped when it
    // arrives.
    const unsigned request = ++m_request;
    m_filePath = path;
    m_ui->fileNameEdit->setText(QFileInfo(path).fileName());
    m_ui->fileNameEdit->setCursorPosition(0);
    m_readText.clear();
    const LetterFileKind kind = LetterFileKindOf(path);
    // Only Word files are read here. Other files, and .doc files when no converter is installed,
    // go to their default program, and the window is idle again at once.
    if (kind == LetterFileKind::Other ||
        (kind == LetterFileKind::Doc && !DocConverterInstalled())) {
        m_setup.openExternally(QUrl::fromLocalFile(path));
        setLoading(false, kind == LetterFileKind::Other
                              ? QStringLiteral("已用默认程序打开该文件；本窗口只朗读 Word 文档。")
                              : QStringLiteral("已用默认程序打开该文件；未安装 catdoc，"
                                               "无法朗读 .doc 文档。"));
        emit loadFinished();
        return;
    }
    setLoading(true, QStringLiteral("正在读取文档……"));
    RunWorker<LetterFileText>(
        this, [path] { return ReadLetterText(path); },
        [this, path, request](LetterFileText& text) { showFileText(path, text, request); });
}

void CGaoBookDlg::showFileText(const QString& path, const LetterFileText& text, unsigned request) {
    if (request != m_request)
        return;
    // On failure the view keeps what it showed, but openFile has already emptied m_readText, so
    // "朗读" stays disabled.
    if (text.ok) {
        m_pageAddress.clear();
        m_ui->letterView->setHtml(LetterTextHtml(text.text));
        m_readText = text.text;
    }
    setLoading(false, text.ok ? QString() : QFileInfo(path).fileName() + "：" + text.error);
    emit loadFinished();
}

// ---------------------------------------------------------------- reading

void CGaoBookDlg::readAloud() {
    if (m_readText.isEmpty())
        return;
    // The engine is made on the first reading, from the injected voice and output when set. It is
    // parented to the window, so Qt deletes it with the window.
    if (!m_reader) {
        std::shared_ptr<SpeechVoice> voice = m_setup.voice;
        std::shared_ptr<PcmOutput> output = m_setup.output;
        if (!voice)
            voice = std::make_shared<EspeakVoice>();
        if (!output)
            output = std::make_shared<QtPcmOutput>();
        m_reader = new ReadAloud(std::move(voice), std::move(output), this);
    }
    // A paused reading continues where it stopped instead of starting the text again.
    if (m_reader->paused())
        m_reader->resume();
    else
        m_reader->read(m_readText);
}

void CGaoBookDlg::pause() {
    if (m_reader)
        m_reader->pause();
}

void CGaoBookDlg::stop() {
    if (m_reader)
        m_reader->stop();
}

void CGaoBookDlg::reject() {
    stop();
    FramedDialog::reject();
}

void CGaoBookDlg::closeEvent(QCloseEvent* event) {
    stop();
    FramedDialog::closeEvent(event);
}
