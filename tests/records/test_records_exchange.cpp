// The records browser with a record server set up: "上传" and "数据云同步"
// shown, the progress window while they run, and the list afterwards.
#include "records_fixture.h"

#include "net/NetTestSupport.h"

#include "net/ServerConventions.h"
#include "records/CJyxReachDlg.h"
#include "records/CProgressDlg.h"
#include "records/RecordListModel.h"
#include "records/RecordTransfers.h"
#include "records/ServerExchange.h"

#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <fstream>

using namespace records;

// Fixture that starts a loopback record server, writes its host and ports to server.conf in the
// test directory, and points uploads and the command check at it. Whether server.conf exists
// decides if the dialog shows its exchange buttons, as ButtonsStayHiddenWithoutAServer shows.
class ExchangeDialogTest : public RecordsFixture {
protected:
    // The base SetUp runs first. The account id and the sample records must be in place before any
    // dialog is built, because every test constructs its dialog after SetUp.
    void SetUp() override {
        RecordsFixture::SetUp();
        Session().accountIdNumber = "350100198001010011";
        addSamples();
        RecordServerOptions o;
        // The server reads the fixture's clock through this lambda, so any time it stamps follows
        // the test clock. The lambda captures this, so the server must be gone before the fixture
        // is.
        o.now = [this] { return std::time_t(clock.now().toSecsSinceEpoch()); };
        server = std::make_unique<LoopbackServer>(o);
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before any dialog reads the file.
        std::ofstream(dir.filePath("server.conf").toStdString())
            << "host=127.0.0.1\nport=" << server->port() << "\nfile_port=" << server->filePort()
            << "\n";
        SetUploadBaseAddress(server->server().uploadBase());
        // Every command check is answered with a code of "0" for the whole test.
        SetCommandCheckAnswer("{\"code\":\"0\"}");
    }
    // The global address and answer are cleared so later tests do not reach a stopped server. The
    // server is reset before the base TearDown, while the clock its lambda reads still exists.
    void TearDown() override {
        SetUploadBaseAddress("");
        SetCommandCheckAnswer("");
        server.reset();
        RecordsFixture::TearDown();
    }
    // Linear search over the model's id column. It returns -1 when no row holds the id, which the
    // tests use to prove a record is gone.
    int rowOf(CJyxReachDlg& dlg, const QString& id) {
        for (int r = 0; r < dlg.model()->rowCount(); ++r)
            if (dlg.model()->text(r, kId) == id)
                return r;
        return -1;
    }
    // Clicks `button` and waits until the exchange it started is over.
    void runExchange(CJyxReachDlg& dlg, const char* button) {
        // The spy is attached before the click, so a finished signal sent during the click itself
        // is still counted.
        QSignalSpy done(dlg.serverExchange()->transfers(), &CRecordTransfers::finished);
        QTest::mouseClick(dlg.findChild<QPushButton*>(button), Qt::LeftButton);
        // An ASSERT inside this void helper ends only the helper, not the calling test.
        ASSERT_TRUE(dlg.serverExchange()->progressWindow());
        EXPECT_TRUE(dlg.serverExchange()->progressWindow()->isVisible());
        // Events keep being processed while waiting up to 60 s for exactly one finished signal.
        QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, 60000);
        // The window is hidden, not destroyed: the caller can still read its last title and bar.
        EXPECT_FALSE(dlg.serverExchange()->progressWindow()->isVisible());
    }

    std::unique_ptr<LoopbackServer> server;
};

TEST_F(ExchangeDialogTest, UploadMarksTheRowAndSynchronisationRefillsTheList) {
    CJyxReachDlg dlg(ReachHooks{}, nullptr, conn);
    dlg.show();
    for (const char* name : {"uploadButton", "cloudSyncButton"})
        EXPECT_TRUE(dlg.findChild<QPushButton*>(name)->isVisible()) << name;

    // With no row selected, the click only shows the selection prompt and starts no exchange.
    QTest::mouseClick(dlg.findChild<QPushButton*>("uploadButton"), Qt::LeftButton);
    EXPECT_EQ(prompt.lastText(), QString::fromUtf8("请选择一条笔录！"));

    const int row = rowOf(dlg, "B");
    dlg.selectRow(row);
    EXPECT_EQ(dlg.model()->text(row, kUploaded), QString::fromUtf8("否"));
    runExchange(dlg, "uploadButton");
    EXPECT_EQ(prompt.lastText(), QString::fromUtf8("上传成功！"));
    EXPECT_EQ(dlg.model()->text(row, kUploaded), QString::fromUtf8("是"));

    // The record lost here comes back from the server.
    ASSERT_TRUE(db.exec("delete from jyx_content where jyx_id='B'"));
    // The list is reloaded from the database, so the row deleted by hand disappears before the
    // synchronisation brings it back.
    dlg.refreshList();
    ASSERT_EQ(rowOf(dlg, "B"), -1);
    runExchange(dlg, "cloudSyncButton");
    EXPECT_EQ(prompt.lastText(), QString::fromUtf8("数据更新完毕！"));
    EXPECT_NE(rowOf(dlg, "B"), -1);
    // The hidden progress window keeps the state of the finished run, so its final title and bar
    // value can still be checked here.
    EXPECT_TRUE(dlg.serverExchange()->progressWindow()->titleText().endsWith("100.0%"));
    EXPECT_EQ(dlg.serverExchange()->progressWindow()->bar()->value(), 1);
}

TEST_F(ExchangeDialogTest, ButtonsStayHiddenWithoutAServer) {
    // The file is removed before the dialog is built, because the dialog decides whether the
    // buttons are visible when it is constructed.
    QFile::remove(dir.filePath("server.conf"));
    CJyxReachDlg dlg(ReachHooks{}, nullptr, conn);
    dlg.show();
    for (const char* name : {"uploadButton", "cloudSyncButton"})
        EXPECT_FALSE(dlg.findChild<QPushButton*>(name)->isVisible()) << name;
}

TEST_F(ExchangeDialogTest, CancelFromTheProgressWindowStopsTheUpload) {
    CJyxReachDlg dlg(ReachHooks{}, nullptr, conn);
    dlg.show();
    dlg.selectRow(rowOf(dlg, "C"));
    QSignalSpy done(dlg.serverExchange()->transfers(), &CRecordTransfers::finished);
    QTest::mouseClick(dlg.findChild<QPushButton*>("uploadButton"), Qt::LeftButton);
    // The window pointer is taken right after the click, while the upload is still running.
    CProgressDlg* progress = dlg.serverExchange()->progressWindow();
    ASSERT_TRUE(progress);
    QTest::mouseClick(progress->cancelButton(), Qt::LeftButton);
    // The cancel button is disabled as soon as it is clicked, even though the transfer has not
    // finished yet.
    EXPECT_FALSE(progress->cancelButton()->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, 60000);
    EXPECT_TRUE(prompt.lastText().contains(QStringLiteral("已取消")))
        << prompt.lastText().toStdString();
    // A cancelled upload leaves the row marked as not uploaded.
    EXPECT_EQ(dlg.model()->text(rowOf(dlg, "C"), kUploaded), QString::fromUtf8("否"));
}
