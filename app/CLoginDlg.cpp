/*
 * Builds the fixed-size login window from controls placed at fixed coordinates over painted
 * pictures. It opens the system database through Login before the window is shown. On a successful
 * attempt it runs the main window modally while the login stays hidden. Construction only builds
 * the controls; initialise must then run once, and a false result means the dialog is not to be
 * executed. Once the main window returns, login closes the dialog with Accepted, which ends the
 * exec in InitInstance.
 */
#include "app/CLoginDlg.h"

#include "app/AppContext.h"
#include "ui/Prompt.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>

#include <memory>

namespace {
constexpr int kWidth = 900;
constexpr int kHeight = 560;
constexpr int kDragBand = 82; // the login dialog is dragged by its top 82 pixels
// Only the top 42 pixels are painted in frame blue, a narrower strip than the 82-pixel band that
// drags the window.
constexpr int kPaintedBand = 42;
const QColor kTitleBrush(94, 182, 254);

QPixmap picture(const char* name) {
    // Pictures come from image/ under the program directory; a missing file gives a null pixmap,
    // which paintBand replaces with a plain fill.
    return QPixmap(QString::fromStdString(ProgramPath(std::string("image/") + name)));
}

QFont face(const QString& family, int pixels, int weight) {
    QFont font(family);
    font.setPixelSize(pixels);
    font.setWeight(QFont::Weight(weight));
    return font;
}

QLabel* label(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setFont(face(QStringLiteral("宋体"), 20, 400));
    l->setStyleSheet(QStringLiteral("color: rgb(100,100,100); background: white;"));
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}
} // namespace

// Login is bound to the process's one system connection and to SysReg.db in the program directory,
// so the directory has to be set before this dialog is built; unset, the path would be
// "/SysReg.db".
CLoginDlg::CLoginDlg(MainCommands commands, QWidget* parent)
    : FramedDialog(parent, RoundCorners | DragBand | CloseButton, kDragBand),
      m_commands(std::move(commands)), m_login(SystemDb(), ProgramPath("SysReg.db")) {
    setObjectName("CLoginDlg");
    setWindowTitle(QString::fromUtf8(kAppTitle));
    setFixedSize(kWidth, kHeight);
    // The framed body is hidden because every control sits directly on the dialog at fixed
    // coordinates.
    body()->hide();
    m_logo = picture("logo.png");
    m_background = picture("login.jpg");
    m_panelPicture = picture("loginbk.png");
    // This is the default runner; setMainRunner can replace it, so login can run something other
    // than a CMainDlg.
    m_runMain = [this](QWidget*) { runMainWindow(); };
    buildControls();
}

void CLoginDlg::buildControls() {
    auto* title = new QLabel(QStringLiteral("青岚市烟草专卖局专卖办案笔录软件"), this);
    title->setObjectName("title");
    title->setFont(face(QStringLiteral("黑体"), 30, 700));
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(
        QStringLiteral("color: white; background: rgb(63,167,252);"
                       " border: 6px solid rgb(94,182,254); border-radius: 12px;"));
    title->setGeometry(130, 66, kWidth - 260, 76);

    // m_panel is both where paintBand draws the panel picture and the origin of the form: the
    // labels, edits and button are offsets from its corner, so moving it moves the whole form.
    m_panel = QRect(200, 178, 500, 326);
    auto* userLabel = label(QStringLiteral("用户名："), this);
    userLabel->setGeometry(m_panel.left() + 30, m_panel.top() + 46, 110, 52);
    auto* passwordLabel = label(QStringLiteral("密码："), this);
    passwordLabel->setGeometry(m_panel.left() + 30, m_panel.top() + 122, 110, 52);

    const QString editStyle =
        QStringLiteral("QLineEdit { border: 1px solid rgb(190,205,225); border-radius: 4px;"
                       " padding: 0 8px; background: white; color: rgb(40,40,40); }"
                       "QLineEdit:focus { border: 2px solid rgb(22,130,220); }");
    m_user = new QLineEdit(this);
    m_user->setObjectName("userName");
    m_password = new QLineEdit(this);
    m_password->setObjectName("password");
    m_password->setEchoMode(QLineEdit::Password);
    for (QLineEdit* edit : {m_user, m_password}) {
        edit->setFont(face(QStringLiteral("宋体"), 28, 700));
        edit->setStyleSheet(editStyle);
    }
    m_user->setGeometry(m_panel.left() + 146, m_panel.top() + 46, 310, 52);
    m_password->setGeometry(m_panel.left() + 146, m_panel.top() + 122, 310, 52);

    m_loginButton = new QPushButton(QStringLiteral("登  录"), this);
    m_loginButton->setObjectName("loginButton");
    // With auto-default off, Enter is not turned into a click on a focused button; it reaches
    // keyPressEvent, so login runs once per key press.
    m_loginButton->setAutoDefault(false);
    m_loginButton->setCursor(Qt::PointingHandCursor);
    m_loginButton->setFont(face(QStringLiteral("宋体"), 28, 400));
    m_loginButton->setStyleSheet(
        QStringLiteral("QPushButton { color: white; background: rgb(22,130,220); border: none;"
                       " border-radius: 6px; }"
                       "QPushButton:hover { background: rgb(40,148,236); }"
                       "QPushButton:pressed { background: rgb(16,108,186); }"));
    m_loginButton->setGeometry(m_panel.left() + 56, m_panel.top() + 216, 400, 60);
    connect(m_loginButton, &QPushButton::clicked, this, &CLoginDlg::login);

    m_user->setFocus();
}

bool CLoginDlg::initialise() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int width = screen ? screen->geometry().width() : 0;
    // With no primary screen, a width of 0 and 96 dpi are handed to Login.
    const double dpi = screen ? screen->logicalDotsPerInchX() : 96.0;
    return initialise(width, dpi);
}

bool CLoginDlg::initialise(int screenWidth, double logicalDpiX) {
    m_user->setFocus();
    // Checking a large database takes seconds before the form appears: a
    // notice says why the program seems to wait.
    std::unique_ptr<QProgressDialog> notice;
    // The callback receives the database file's size in bytes before Login checks the file.
    auto beforeCheck = [this, &notice](qint64 bytes) {
        // 64 << 20 is 67,108,864 bytes: a 50 MiB file opens with no notice, a 100 MiB file shows
        // one.
        constexpr qint64 kNoticeFromBytes = 64ll << 20;
        if (bytes < kNoticeFromBytes)
            return;
        notice = std::make_unique<QProgressDialog>(QStringLiteral("正在检查数据库文件，请稍候……"),
                                                   QString(), 0, 0, this);
        notice->setWindowTitle(QStringLiteral("笔录系统"));
        notice->setMinimumDuration(0);
        notice->show();
        // Paints the notice before the blocking check starts; user input is excluded so nothing in
        // the dialog can be clicked meanwhile.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    const LoginOpening opening = m_login.open(screenWidth, logicalDpiX, beforeCheck);
    // The notice is destroyed as soon as open returns, before any message box appears, so it never
    // stays on top of them.
    notice.reset();
    for (const QString& message : opening.messages)
        Messages().show(this, message);
    // The messages have already been shown, so a screen that is too narrow still gets its
    // explanation before InitInstance skips exec.
    if (opening.tooNarrow)
        return false;
    Session().pixelsPerMm = opening.pixelsPerMm;
    // Fills the edits with whatever user name and password open returned, after the screen scale
    // has gone to the session.
    m_user->setText(opening.userName);
    m_password->setText(opening.password);
    return true;
}

void CLoginDlg::login() {
    // attempt fills the session values; its messages are shown whether or not it succeeded.
    const LoginAttempt attempt = m_login.attempt(m_user->text(), m_password->text(), Session());
    for (const QString& message : attempt.messages)
        Messages().show(this, message);
    if (!attempt.succeeded)
        return;
    // Hidden, not closed: the login's own modal run goes on under the main window, and only
    // done(Accepted) after the runner returns ends it.
    hide();
    m_runMain(this);
    done(QDialog::Accepted);
}

void CLoginDlg::runMainWindow() {
    // The main window lives on this stack frame; exec blocks until the user leaves it.
    CMainDlg main(m_commands);
    main.exec();
}

void CLoginDlg::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter is consumed here, so the base dialog does not handle it a second time.
        event->accept();
        login();
        return;
    }
    FramedDialog::keyPressEvent(event);
}

// The background picture over the whole window, the top band in frame blue
// with the logo, and the panel picture behind the form.
void CLoginDlg::paintBand(QPainter& painter) {
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!m_background.isNull())
        painter.drawPixmap(rect(), m_background);
    else
        painter.fillRect(rect(), kTitleBrush);
    // The band is painted over the background picture, so its top 42 pixels are always frame blue.
    painter.fillRect(QRect(0, 0, width(), kPaintedBand), kFrameBlue);
    if (!m_logo.isNull())
        painter.drawPixmap(QRect(10, 6, 30, 30), m_logo);
    if (!m_panelPicture.isNull())
        painter.drawPixmap(m_panel, m_panelPicture);
    else
        painter.fillRect(m_panel, Qt::white);
}
