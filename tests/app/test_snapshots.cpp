// Renders every dialog of the program, filled with sample data, to a PNG file
// per dialog, so the dialogs can be looked at without clicking through them:
//
//     ctest --test-dir build -L snapshot      # PNGs in build/snapshots/
//
// JYX_SNAPSHOT_DIR chooses another folder. The pictures come from the
// program directory of the build, the fonts from its fontconfig aliases.
// A new dialog adds one line to Snapshots() below.
#include "app/AddressStore.h"
#include "app/AppContext.h"
#include "app/CJyxAddressManager.h"
#include "app/CJyxApp.h"
#include "app/CLoginDlg.h"
#include "app/CMainDlg.h"
#include "app/CModifyPasswordDlg.h"
#include "app/CUserAddDlg.h"
#include "app/CUserManagerDlg.h"
#include "app/Clock.h"
#include "app/Database.h"
#include "app/OfficerStore.h"
#include "app/Schema.h"
#include "app/TranscriptVersions.h"
#include "devices/CCameraDlg.h"
#include "devices/CFamilyDlg.h"
#include "devices/CameraPreview.h"
#include "print/CGaoBookDlg.h"
#include "print/CPrintDlg.h"
#include "print/CPrintFormat.h"
#include "print/CScreenSignDlg.h"
#include "print/CSignaturePanel.h"
#include "print/CapturedImages.h"
#include "print/PrintFormat.h"
#include "print/PrintJob.h"
#include "print/PrintLines.h"
#include "print/SignatureCanvas.h"
#include "records/CJyxReachDlg.h"
#include "records/CProgressDlg.h"
#include "transcript/CBlankDlg.h"
#include "transcript/CJournalRecoveryDlg.h"
#include "transcript/CJyxMakeDlg.h"
#include "transcript/CLawDlg.h"
#include "transcript/CLoadJDDlg.h"
#include "transcript/CModalDlg.h"
#include "transcript/ClassicCases.h"
#include "transcript/TranscriptStore.h"
#include "ui/Prompt.h"

#include "StandinPictures.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// An unset or empty JYX_SNAPSHOT_DIR falls back to a snapshots folder next to the program
// directory; cleanPath collapses the "..", so a program directory of /b/bin gives /b/snapshots. A
// set value is decoded with the local 8-bit encoding.
QString SnapshotDir() {
    const QByteArray chosen = qgetenv("JYX_SNAPSHOT_DIR");
    return chosen.isEmpty() ? QDir::cleanPath(QStringLiteral(JYX_PROGRAM_DIR "/../snapshots"))
                            : QString::fromLocal8Bit(chosen);
}

// A signature picture as an officer would upload it: dark strokes on white.
std::string SampleSignature() {
    // A white 240 by 80 picture with the name drawn centred in a dark blue-grey at a 46-pixel
    // size. If the named font is missing, Qt substitutes another font through its usual fallback.
    QImage image(240, 80, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    QFont font(QStringLiteral("楷体"));
    font.setPixelSize(46);
    p.setFont(font);
    p.setPen(QColor(20, 20, 60));
    p.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("张三"));
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // The returned string holds the PNG bytes followed by one extra NUL byte, so its size is the
    // PNG size plus one.
    return bytes.toStdString() + '\0';
}

// Fills only the five given fields of an OfficerForm; every other field keeps its default value.
OfficerForm Officer(const char* name, const char* certificate, const char* job, bool questioner,
                    bool recorder) {
    OfficerForm f;
    f.name = name;
    f.certificate = certificate;
    f.job = job;
    f.questioner = questioner;
    f.recorder = recorder;
    return f;
}

// The sample database every snapshot reads: the system connection opened on
// a temporary file with the delivered schema and a few rows.
class SampleData {
public:
    // The program directory, dialog font and Qt translations are set before any dialog is built.
    // The system connection is opened on a file inside m_dir, every schema table is created, and
    // the scripted prompt and fixed clock are installed. Unlike the fixture, the results of Open
    // and exec are not checked here.
    SampleData() {
        SetProgramDir(JYX_PROGRAM_DIR);
        CJyxApp::ApplyDialogFont();
        CJyxApp::InstallQtTranslations(JYX_PROGRAM_DIR);
        SystemDb().Open(m_dir.filePath("SysReg.db").toUtf8().constData());
        for (const TableDef* table : schema::all())
            m_db.exec(table->createSql());
        InstallPrompt(&m_prompt);
        InstallClock(&m_clock);
        // The whole session is replaced by default values before the login fields are set. The
        // destructor does not restore it.
        Session() = SessionValues();
        Session().loginName = "zhang";
        Session().officerName = "张三";
        Session().unitName = kDefaultUnitName;

        // This register row holds the user name and password that the "login" snapshot types into
        // its fields.
        m_db.insert(schema::jyx_register, {{"jyx_username", "zhang"},
                                           {"jyx_password", "pw1234"},
                                           {"jyx_userxm", "张三"},
                                           {"jyx_sfz", "370200198001010011"}});
        // Three of the four officers are questioners and two are recorders, so the Questioners
        // list that firstQuestioner reads is never empty.
        const OfficerForm officers[] = {
            Officer("张三", "37020001", "科长", true, true),
            Officer("李四", "37020002", "副科长", true, false),
            Officer("王五", "37020003", "科员", false, true),
            Officer("赵六", "37020004", "稽查员", true, false),
        };
        // The fixed clock is advanced between adds, so no two officers are added at the same clock
        // reading.
        for (const OfficerForm& f : officers) {
            m_store.add(f);
            m_clock.advance(60);
        }
        // The officer at the back of the Questioners list gets officers[0]'s form again, this time
        // with the signature picture. firstQuestioner later picks a row by the same back() rule.
        m_store.edit(m_store.list(OfficerTab::Questioners).back(), officers[0], SampleSignature());
        // The four places are added with the clock moved on between them, as the officers were.
        for (const char* place : {"青岚市烟草专卖局第一询问室", "青岚市烟草专卖局第二询问室",
                                  "案发现场", "当事人住所"}) {
            AddressStore(m_db).add(place, kDefaultUnitName);
            m_clock.advance(60);
        }
    }
    // The destructor body runs before any member is destroyed. This clears the global prompt and
    // clock pointers while m_prompt and m_clock still exist, and it closes the database before
    // m_dir deletes its folder.
    ~SampleData() {
        InstallPrompt(nullptr);
        InstallClock(nullptr);
        SystemDb().Close();
    }

    OfficerStore& store() { return m_store; }
    Database& db() { return m_db; }
    // Reads the list again on each call, so it reflects every change made to the store since
    // construction.
    OfficerRow firstQuestioner() { return m_store.list(OfficerTab::Questioners).back(); }

private:
    // Members are built in the order declared and destroyed in reverse, so m_dir outlives the
    // database file it holds. m_db is bound to the system connection before the constructor body
    // opens that connection.
    QTemporaryDir m_dir;
    Database m_db{SystemDb()};
    // The store is built on m_db, so m_db must be declared above it.
    OfficerStore m_store{m_db};
    ScriptedPrompt m_prompt;
    // The clock starts at a fixed moment, so every timestamp the sample data writes is the same on
    // every run.
    FixedClock m_clock{QDateTime(QDate(2026, 3, 4), QTime(9, 30, 0))};
};

// name is both the PNG base name and the failure trace label. make builds the widget from the
// shared sample data and hands back its ownership.
struct Snapshot {
    const char* name;
    std::function<std::unique_ptr<QWidget>(SampleData&)> make;
};

// A transcript as an officer saves it, with a text of about two pages.
TranscriptRecord SampleTranscript(const char* name, const char* idNumber, const char* sex) {
    // Every field except name, ID number and sex is fixed. The text is 14 question-and-answer
    // pairs: 28 lines joined by newlines, with no trailing newline.
    TranscriptRecord r;
    r.kind = QStringLiteral("询问笔录");
    r.caseNumber = QStringLiteral("青烟立〔2026〕12号");
    r.times = QStringLiteral("1");
    r.startTime = QStringLiteral("2026/03/04 09:05");
    r.endTime = QStringLiteral("2026/03/04 10:30");
    r.place = QStringLiteral("青岚市烟草专卖局第一询问室");
    r.askName1 = QStringLiteral("张三");
    r.askName2 = QStringLiteral("李四");
    r.recordName = QStringLiteral("王五");
    r.name = QString::fromUtf8(name);
    r.idNumber = QString::fromUtf8(idNumber);
    r.sex = QString::fromUtf8(sex);
    r.age = QStringLiteral("36");
    r.nation = QStringLiteral("汉族");
    r.nowAddress = QStringLiteral("青岚市东城区和平路1号");
    r.workUnit = QStringLiteral("青岚市东城区和平路2号");
    r.telephone = QStringLiteral("13800000000");
    QStringList text;
    for (int i = 1; i <= 14; ++i)
        text << QStringLiteral("询问人：第%1个问题，请你如实回答，好吗？").arg(i)
             << QStringLiteral("被询问人：好的，这是第%1个回答。").arg(i);
    r.text = text.join('\n');
    return r;
}

// The print format is read from the database. The particulars are built from the sample record
// using the same record id string that the "family" entry saves under, together with the session's
// unit name. The full text is passed even for a blank form, with two blank pages.
PrintDlgInput SamplePrint(Database& db, bool blank) {
    const TranscriptRecord r = SampleTranscript("张三", "370202199001011234", "男");
    const PrintFormat format = LoadPrintFormat(db);
    BuildPrintLines(blank ? QString() : r.text, format.font, format.isBlank, format.indent,
                    format.fontSize);
    PrintDlgInput input;
    input.particulars = ParticularsOf(r, QStringLiteral("20260304093000"),
                                      QString::fromStdString(Session().unitName), r.kind);
    input.text = r.text;
    input.blankForm = blank;
    input.blankPages = 2;
    return input;
}

// The main window with every command the program offers, but no server check.
MainCommands ProgramCommands() {
    MainCommands commands = CJyxApp::DefaultCommands();
    commands.serverCheck = nullptr;
    return commands;
}

// Entries run in this order against one SampleData. Rows written by earlier entries, such as the
// family members, the template and the saved transcripts, stay in the database for every later
// one.
std::vector<Snapshot> Snapshots() {
    return {
        {"login",
         [](SampleData&) {
             // Empty MainCommands are enough for the login dialog here. The fields get the
             // credentials of the register row inserted by SampleData.
             auto dlg = std::make_unique<CLoginDlg>(MainCommands());
             dlg->userEdit()->setText(QStringLiteral("zhang"));
             dlg->passwordEdit()->setText(QStringLiteral("pw1234"));
             return dlg;
         }},
        {"main", [](SampleData&) { return std::make_unique<CMainDlg>(ProgramCommands()); }},
        {"main-menu",
         [](SampleData&) -> std::unique_ptr<QWidget> {
             // main is a local object and is destroyed when the lambda returns. Qt deletes a
             // parent's children along with it, so the menu must be detached first, or the
             // returned unique_ptr would hold a deleted object.
             CMainDlg main(ProgramCommands());
             std::unique_ptr<QMenu> menu = main.createMenu();
             menu->setParent(nullptr, menu->windowFlags()); // outlives the main window
             return menu;
         }},
        {"user-manager",
         [](SampleData&) {
             auto dlg = std::make_unique<CUserManagerDlg>();
             // This selects the second top-level row. topLevelItem returns nullptr when fewer than
             // two rows exist, and then no row is selected.
             dlg->list()->setCurrentItem(dlg->list()->topLevelItem(1));
             return dlg;
         }},
        {"user-manager-all",
         [](SampleData&) {
             auto dlg = std::make_unique<CUserManagerDlg>();
             // Shows the third tab instead of the default one.
             dlg->tabs()->setCurrentIndex(2);
             return dlg;
         }},
        {"user-add",
         [](SampleData& data) {
             // Both user dialogs run on the sample store with no parent widget. The edit form is
             // loaded with the firstQuestioner row.
             return std::make_unique<CUserAddDlg>(nullptr, data.store(), CUserAddDlg::AddMode);
         }},
        {"user-edit",
         [](SampleData& data) {
             return std::make_unique<CUserAddDlg>(nullptr, data.store(), CUserAddDlg::EditMode,
                                                  data.firstQuestioner());
         }},
        {"modify-password", [](SampleData&) { return std::make_unique<CModifyPasswordDlg>(); }},
        {"address-manager",
         [](SampleData&) {
             // The dialog must have a child named placeEdit. If it does not, findChild returns
             // nullptr and the call below dereferences it.
             auto dlg = std::make_unique<CJyxAddressManager>();
             dlg->list()->setCurrentRow(0);
             dlg->findChild<QLineEdit*>("placeEdit")->setText(QStringLiteral("青岚市烟草专卖局"));
             return dlg;
         }},
        {"family",
         [](SampleData&) {
             // This local Database wraps the same system connection as data.db(), so the dialog
             // reads what is saved here. The two members are stored under the record id that
             // SamplePrint also uses.
             Database db(SystemDb());
             FamilyMember father{true, "张建国",      "370202196503120016", "父亲",
                                 "61", "13805320001", "青岚市机械厂",       "青岚市光明路12号"};
             FamilyMember mother{false,         "刘美兰", "370202196708230023", "母亲", "58",
                                 "13805320002", "退休",   "青岚市光明路12号"};
             FamilyStore(db).save("20260304093000", {father, mother});
             return std::make_unique<CFamilyDlg>("20260304093000", QPoint(40, 40));
         }},
        {"templates",
         [](SampleData&) {
             Database db(SystemDb());
             TemplateStore store(db);
             const QString group = QStringLiteral("烟草局笔录");
             const QString name = QStringLiteral("无证经营卷烟");
             store.add(group, name);
             // The template is stored under its group and name. The dialog is then opened in
             // Choose mode with that entry selected, so its text appears in the picture.
             store.save(group, name,
                        QStringLiteral("无证经营卷烟询问笔录\n被询问人：清楚，不要求回避。\n"
                                       "询问人：请讲一下你的基本情况。\n被询问人：我叫#XM，#XB。\n"
                                       "询问人：你知道需要办理烟草专卖零售许可证吗？\n"
                                       "被询问人：~D知道。~D不知道。"));
             auto dlg = std::make_unique<CModalDlg>(db, ModalMode::Choose);
             dlg->selectTemplate(group, name);
             return dlg;
         }},
        {"print",
         [](SampleData& data) {
             // Each print dialog is sized 1100 by 1250 so that a page of the preview fits in the
             // picture.
             auto dlg =
                 std::make_unique<CPrintDlg>(nullptr, data.db(), SamplePrint(data.db(), false));
             dlg->resize(1100, 1250);
             return dlg;
         }},
        {"print-closing",
         [](SampleData& data) {
             auto dlg =
                 std::make_unique<CPrintDlg>(nullptr, data.db(), SamplePrint(data.db(), false));
             dlg->resize(1100, 1250);
             dlg->show();
             dlg->showClosingStatement();
             return dlg;
         }},
        // Qt's own dialogs, which the program opens for files, printing and
        // questions: in Chinese, as the program installs Qt's translations.
        {"qt-file-dialog",
         [](SampleData&) {
             // DontUseNativeDialog keeps the dialog a Qt widget. A platform dialog is not painted
             // by Qt, so grab() would not capture it. Save mode, two filters and a suggested file
             // name match what the program shows.
             auto dlg = std::make_unique<QFileDialog>(
                 nullptr, QStringLiteral("导出Word文档"), QString::fromStdString(ProgramDir()),
                 QStringLiteral("Word 文档 (*.docx);;PDF 文件 (*.pdf)"));
             dlg->setOption(QFileDialog::DontUseNativeDialog);
             dlg->setAcceptMode(QFileDialog::AcceptSave);
             dlg->selectFile(QStringLiteral("张三_询问笔录_20260304093000.docx"));
             dlg->resize(800, 480);
             return dlg;
         }},
        {"qt-print-dialog",
         [](SampleData&) -> std::unique_ptr<QWidget> {
             // The printer outlives the dialog: both are owned by one holder.
             struct Holder : QWidget {
                 // printer is declared before dialog, so it is destroyed after dialog. dialog is
                 // both a member and a child of the holder; its own destructor removes it from the
                 // holder's children before QWidget's destructor deletes any remaining children,
                 // so it is not deleted twice.
                 QPrinter printer{QPrinter::HighResolution};
                 QPrintDialog dialog{&printer, this};
             };
             auto holder = std::make_unique<Holder>();
             // Qt::Widget turns the dialog from a top-level window into a plain child. This lets
             // the layout embed it and lets grabbing the holder include it.
             holder->dialog.setWindowFlags(Qt::Widget);
             auto* layout = new QVBoxLayout(holder.get());
             layout->setContentsMargins(0, 0, 0, 0);
             layout->addWidget(&holder->dialog);
             holder->resize(640, 520);
             return holder;
         }},
        {"qt-message-box",
         [](SampleData&) {
             // A question box with Yes, No and Cancel, built the same way the program builds its
             // confirmation boxes.
             auto box = std::make_unique<QMessageBox>(QMessageBox::Question, QStringLiteral("提示"),
                                                      QStringLiteral("检测到新版本，是否升级版本?"),
                                                      QMessageBox::Yes | QMessageBox::No |
                                                          QMessageBox::Cancel);
             return box;
         }},
        {"print-signed",
         [](SampleData& data) {
             // Every capture control set up, and a transcript signed with
             // the stand-ins' pictures: its last page with the closing
             // statement, the signature and the fingerprint.
             auto dlg =
                 std::make_unique<CPrintDlg>(nullptr, data.db(), SamplePrint(data.db(), false));
             // All three pad kinds and a camera program are set, so every capture control of the
             // panel is configured.
             SignatureSettings all;
             all.pads = {PadKind::TenInch, PadKind::FiveInch, PadKind::Screen};
             all.cameraProgram = QStringLiteral("/usr/lib/jyx/demo/jyx-doccamera");
             dlg->signaturePanel()->configure(all, true);
             dlg->showSignatures({TrimmedToInk(DrawnSignature(QStringLiteral("张三"))),
                                  TrimmedToInk(DrawnClosing(QStringLiteral("张三"))),
                                  TrimmedToInk(DrawnFingerprint())});
             dlg->resize(1100, 1250);
             dlg->show();
             // The dialog is shown and sized before it is moved to its last page.
             dlg->lastPage();
             return dlg;
         }},
        {"screen-sign",
         [](SampleData&) {
             // The dialog is shown before the strokes are sent, so the canvas is mapped and sized
             // when QTest delivers the mouse events.
             auto dlg = std::make_unique<CScreenSignDlg>(nullptr, QStringLiteral("屏幕签名"),
                                                         QStringLiteral("请张三在下方签名"));
             dlg->resize(1100, 700);
             dlg->show();
             // A few strokes as a pen writes them.
             QWidget* canvas = dlg->canvas();
             // Three strokes of four points each. Each stroke is pressed at point 0, moved through
             // all four points (point 0 included), and released at point 3.
             const QPointF strokes[][4] = {{{300, 260}, {360, 230}, {420, 300}, {470, 250}},
                                           {{520, 220}, {560, 330}, {600, 240}, {680, 300}},
                                           {{280, 360}, {450, 380}, {620, 350}, {760, 370}}};
             for (const auto& stroke : strokes) {
                 QTest::mousePress(canvas, Qt::LeftButton, {}, stroke[0].toPoint());
                 for (const QPointF& p : stroke)
                     QTest::mouseMove(canvas, p.toPoint());
                 QTest::mouseRelease(canvas, Qt::LeftButton, {}, stroke[3].toPoint());
             }
             return dlg;
         }},
        {"print-format",
         [](SampleData& data) { return std::make_unique<CPrintFormat>(nullptr, data.db()); }},
        {"blank", [](SampleData& data) { return std::make_unique<CBlankDlg>(nullptr, data.db()); }},
        {"blank-preview",
         [](SampleData& data) {
             auto dlg =
                 std::make_unique<CPrintDlg>(nullptr, data.db(), SamplePrint(data.db(), true));
             dlg->resize(1100, 1250);
             return dlg;
         }},
        {"records",
         [](SampleData& data) {
             // Three new transcripts are saved. The empty second argument and SaveKind::Explicit
             // are used the same way in every sample save.
             TranscriptStore store(data.db(), {QStringLiteral("zhang"), QStringLiteral("张三"),
                                               QStringLiteral("烟草局笔录")});
             const std::tuple<const char*, const char*, const char*> people[] = {
                 {"张三", "370202199001011234", "男"},
                 {"李梅", "370202198505052345", "女"},
                 {"王建国", "37020219700909345X", "男"}};
             for (const auto& [name, id, sex] : people)
                 store.save(SampleTranscript(name, id, sex), QString(), SaveKind::Explicit,
                            QString());
             auto dlg = std::make_unique<CJyxReachDlg>(ReachHooks{});
             dlg->resize(1200, 700);
             return dlg;
         }},
        {"classic-cases",
         [](SampleData& data) {
             TranscriptStore store(data.db(), {QStringLiteral("zhang"), QStringLiteral("张三"),
                                               QStringLiteral("烟草局笔录")});
             const std::tuple<const char*, const char*, const char*> people[] = {
                 {"孙丽", "370202198811114567", "女"}, {"周强", "370202197612125678", "男"}};
             // Each transcript is saved and then marked as a classic case by the recordId that its
             // save returned.
             ClassicCaseStore classic(data.db());
             for (const auto& [name, id, sex] : people)
                 classic.mark(store
                                  .save(SampleTranscript(name, id, sex), QString(),
                                        SaveKind::Explicit, QString())
                                  .recordId);
             return std::make_unique<CLoadJDDlg>(nullptr, data.db());
         }},
        {"letters",
         [](SampleData&) {
             // The spy is created before openFile, so a loadFinished signal sent during that call
             // is still recorded. The wait result is not checked, so a load that takes longer than
             // 10 seconds is captured unfinished.
             LetterWindowSetup setup;
             setup.lettersDir = QString::fromStdString(ProgramPath("告知书"));
             auto dlg = std::make_unique<CGaoBookDlg>(nullptr, setup);
             QSignalSpy done(dlg.get(), &CGaoBookDlg::loadFinished);
             dlg->openFile(setup.lettersDir +
                           QStringLiteral("/示例-被询问人权利义务告知书（仅供演示）.docx"));
             done.wait(10000);
             return dlg;
         }},
        {"records-server",
         [](SampleData&) {
             // As with a record server set up in server.conf (the sample data
             // of "records" is still there).
             auto dlg = std::make_unique<CJyxReachDlg>(ReachHooks{});
             // Buttons that are otherwise hidden are shown by object name. A missing name makes
             // findChild return nullptr, and show() would then dereference it.
             for (const char* name : {"uploadButton", "cloudSyncButton"})
                 dlg->findChild<QWidget*>(name)->show();
             dlg->resize(1200, 700);
             return dlg;
         }},
        {"progress",
         [](SampleData&) {
             // The progress bar starts with 3 steps and is set to step 1, labelled "1 / 3".
             auto dlg = std::make_unique<CProgressDlg>(nullptr);
             dlg->begin(QStringLiteral("信息库导入进度"), 3);
             dlg->setPosition(1, QStringLiteral("1 / 3"));
             return dlg;
         }},
        {"records-marks",
         [](SampleData& data) {
             TranscriptStore store(data.db(), {QStringLiteral("zhang"), QStringLiteral("张三"),
                                               QStringLiteral("烟草局笔录")});
             const std::tuple<const char*, const char*, const char*> people[] = {
                 {"孙立", "370202199001014321", "男"},
                 {"周红", "370202198505055432", "女"},
                 {"吴建国", "370202197009096543", "男"},
                 {"赵敏", "370202199203034567", "女"}};
             // ids follows the order of people, so ids[0] to ids[3] belong to the four people in
             // order.
             QStringList ids;
             for (const auto& [name, id, sex] : people)
                 ids << store
                            .save(SampleTranscript(name, id, sex), QString(), SaveKind::Explicit,
                                  QString())
                            .recordId;
             // Only ids[1] and ids[2] are sealed. ids[2] is then saved again with an extra line,
             // and ids[3] is changed by raw SQL without going through the store. The list
             // therefore shows four states: ids[0] unsealed, ids[1] sealed and unchanged, ids[2]
             // re-saved after sealing, ids[3] changed outside the program.
             TranscriptVersions versions(data.db());
             const QDateTime now = CurrentClock().now();
             for (const QString& id : {ids[1], ids[2]})
                 versions.recordSeal(versions.before(id), id, QStringLiteral("张三"), now);
             // Saved again after signing, and changed outside the program.
             TranscriptRecord changed = SampleTranscript("吴建国", "370202197009096543", "男");
             changed.text += QStringLiteral("\n询问人：签名后补充的问题？");
             store.save(changed, ids[2], SaveKind::Explicit, QString());
             data.db().exec(
                 "update jyx_content set jyx_content='询问人：改过的内容' where jyx_id=?",
                 SqlArgs().col(schema::jyx_content, "jyx_id", ids[3].toStdString()));
             auto dlg = std::make_unique<CJyxReachDlg>(ReachHooks{});
             dlg->resize(1300, 700);
             return dlg;
         }},
        {"journal-recovery",
         [](SampleData& data) {
             // a is a new record with an empty record id. b starts as a copy of a, then gets its
             // own key, time, record id, Modify mode and a fresh record, so a's appended lines do
             // not appear in b.
             JournalEntry a;
             a.key = "a";
             a.time = QStringLiteral("2026/03/14 10:22:05");
             a.header = {QString(), EditorMode::New, QStringLiteral("烟草局笔录"),
                         QStringLiteral("张三")};
             a.record = SampleTranscript("李梅", "370202198505052345", "女");
             a.record.text += QStringLiteral("\n询问人：当时店里还有谁？\n被询问人：只有我一个人");
             JournalEntry b = a;
             b.key = "b";
             b.time = QStringLiteral("2026/03/13 16:40:51");
             b.header.recordId = QStringLiteral("37020219700909345X_20260313150210");
             b.header.mode = EditorMode::Modify;
             b.record = SampleTranscript("王建国", "37020219700909345X", "男");
             auto dlg =
                 std::make_unique<CJournalRecoveryDlg>(std::vector<JournalEntry>{a, b}, data.db());
             return dlg;
         }},
        {"law",
         [](SampleData&) {
             // The search term is typed into the dialog's contentEdit field before search() runs.
             auto dlg =
                 std::make_unique<CLawDlg>(nullptr, QString::fromStdString(ProgramPath("法律")));
             dlg->findChild<QLineEdit*>(QStringLiteral("contentEdit"))
                 ->setText(QStringLiteral("示例笔录"));
             QSignalSpy done(dlg.get(), &CLawDlg::searchFinished);
             dlg->search();
             // QSignalSpy::wait only catches a new emission. If the search already finished inside
             // search(), waiting would stall for the full 10 seconds, so the wait is skipped when
             // no search is running. setCurrentRow(0) selects nothing if no law was found.
             if (dlg->searching())
                 done.wait(10000);
             dlg->findChild<QListWidget*>(QStringLiteral("lawList"))->setCurrentRow(0);
             return dlg;
         }},
        {"camera",
         [](SampleData&) {
             // The test sources, recording into a folder of its own.
             static QTemporaryDir folder;
             // The folder is static, so recordings outlive the dialog and are removed only at
             // program exit. The test sources stand in for a real camera and microphone.
             CameraSettings sources;
             sources.video.element = QStringLiteral("videotestsrc");
             sources.audio.element = QStringLiteral("audiotestsrc");
             auto dlg = std::make_unique<CCameraDlg>(sources, folder.path());
             dlg->setInterviewee({QStringLiteral("张三"), QStringLiteral("370202199001011234")});
             dlg->showCamera();
             dlg->startRecording();
             QSignalSpy frame(&dlg->capture(), &CCapture::frameReady);
             // Waits at most three times, up to 2 seconds each. It stops once two frames have
             // arrived and the preview holds one. For example, one frame after the first wait
             // continues the loop; a second frame with a preview ready ends it.
             for (int i = 0; i < 3 && (frame.size() < 2 || dlg->preview()->frame().isNull()); ++i)
                 frame.wait(2000);
             return dlg;
         }},
        {"editor",
         [](SampleData&) {
             // The type and kind are set before the editor is built. They stay in the session for
             // the rest of the test.
             Session().transcriptType = "烟草局笔录";
             Session().transcriptKind = "询问笔录";
             auto dlg = std::make_unique<CJyxMakeDlg>(
                 nullptr, QStringLiteral("询问人：我们是青岚市烟草专卖局的执法人员。\n"
                                         "被询问人：清楚。\n询问人：请讲一下你的基本情况。\n"
                                         "被询问人：我叫张三。"));
             dlg->resize(1400, 860);
             return dlg;
         }},
    };
}

// Whether an image holds more than one colour (a dialog that painted nothing
// comes out in one colour).
bool HasContent(const QImage& image) {
    // Only every third pixel of every third row is compared with the top-left pixel. A 300 by 200
    // image checks 100 times 67, or 6,700, pixels, so a difference that falls entirely between
    // sampled pixels counts as one colour.
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            if (image.pixel(x, y) != first)
                return true;
    return false;
}

// One SampleData serves every snapshot. SCOPED_TRACE names the failing dialog, and EXPECT lets the
// remaining dialogs still be written. A null widget stops the whole test, because nothing could be
// grabbed from it.
TEST(Snapshots, EveryDialogIsWrittenToAPicture) {
    const QString dir = SnapshotDir();
    ASSERT_TRUE(QDir().mkpath(dir)) << dir.toStdString();
    SampleData data;
    for (const Snapshot& snapshot : Snapshots()) {
        SCOPED_TRACE(snapshot.name);
        std::unique_ptr<QWidget> widget = snapshot.make(data);
        ASSERT_TRUE(widget);
        widget->show();
        // Pending layout and paint events are processed so that grab() captures the dialog as it
        // first appears.
        QApplication::processEvents();
        const QImage image = widget->grab().toImage();
        const QString file = QDir(dir).filePath(QString::fromUtf8(snapshot.name) + ".png");
        EXPECT_TRUE(image.save(file)) << file.toStdString();
        EXPECT_TRUE(HasContent(image));
        // The widget is hidden before its unique_ptr deletes it at the end of the iteration.
        widget->hide();
    }
}

} // namespace
