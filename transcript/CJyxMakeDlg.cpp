/*
 * Assembles the transcript editor and routes its commands. The constructor builds a command row
 * over three columns: the particulars and person panels, the text area between two collapse
 * toggles, and the template panel. It wires their signals to slots here or to the optional
 * EditorCommands callbacks, fills kinds, officers and places, and attaches the outside features.
 * record() gathers a TranscriptRecord from the panels and text, and m_session decides and performs
 * saving, periodic saving and closing on it. Closing hides the window and emits the dialog's end
 * signals by hand.
 */
#include "transcript/CJyxMakeDlg.h"

#include "app/Clock.h"
#include "transcript/AnswerList.h"
#include "transcript/CameraController.h"
#include "transcript/CardController.h"
#include "transcript/ClassicCaseController.h"
#include "transcript/ClockController.h"
#include "transcript/DictationController.h"
#include "transcript/EditorCommandRow.h"
#include "transcript/EditorMenu.h"
#include "transcript/IntegrityNotice.h"
#include "transcript/JournalController.h"
#include "transcript/LawLookupController.h"
#include "transcript/LetterController.h"
#include "transcript/ParticularsPanel.h"
#include "transcript/PersonPanel.h"
#include "transcript/QuestionList.h"
#include "transcript/ReadAloudController.h"
#include "transcript/TemplatePanel.h"
#include "transcript/TextToolbar.h"
#include "transcript/TranscriptKinds.h"
#include "transcript/TranscriptTextEdit.h"
#include "ui/Prompt.h"

#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Two minutes; the timer starts in the constructor and is stopped by finishClose.
constexpr int kPeriodicSaveMs = 120000;
constexpr int kLeftWidth = 400;
// Added on both sides of the centre column.
constexpr int kTextGap = 21; // between the text area and the next panel or edge

QString U(const char* s) {
    return QString::fromUtf8(s);
}

QString NowMinutes() {
    return FormatDateTimeNoSeconds(CurrentClock().now());
}

// A snapshot taken at construction; later changes to Session() are not seen through m_context.
EditorContext ContextFromSession() {
    const SessionValues& s = Session();
    return {QString::fromStdString(s.loginName), QString::fromStdString(s.officerName),
            QString::fromStdString(s.unitName), QString::fromStdString(s.transcriptType),
            QString::fromStdString(ProgramDir())};
}

// Sixteen pixels wide and stretched vertically, so the button runs the height of the text row.
QPushButton* ToggleButton(QWidget* parent, const char* name, const char* caption) {
    auto* b = new QPushButton(U(caption), parent);
    b->setObjectName(U(name));
    b->setAutoDefault(false);
    b->setFixedWidth(16);
    b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    return b;
}

} // namespace

CJyxMakeDlg::CJyxMakeDlg(QWidget* parent, const QString& initialText, EditorCommands commands,
                         CDBConnection& connection)
    : FramedDialog(parent, AllPieces), m_db(connection), m_context(ContextFromSession()),
      m_session(m_db, m_context), m_commands(std::move(commands)) {
    // The name outside programs address the editor by (the card-reader
    // program's messages); the title band carries the visible title.
    setObjectName(QStringLiteral("JyxMakeDlg"));
    buildWindow();
    connectCommands();
    if (IsSpecialUnit(m_context.unitName))
        m_person->showRelation(true);
    // Fills the available area of the primary screen; without a screen the default geometry stays.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(screen->availableGeometry());
    setTitleText(EditorTitle(m_context.transcriptType, m_kindName));

    m_text->setTranscriptText(initialText);
    m_particulars->setStartTime(NowMinutes());
    m_particulars->setEndTime({});
    // Each flag is set to the opposite of the wanted state, because the toggles invert it: the
    // left panel ends up shown and the right panel collapsed.
    m_leftCollapsed = true;
    toggleLeftPanel();
    m_rightCollapsed = false;
    toggleRightPanel();

    m_saveTimer.setInterval(kPeriodicSaveMs);
    connect(&m_saveTimer, &QTimer::timeout, this, &CJyxMakeDlg::periodicSave);
    m_saveTimer.start();

    fillKinds();
    // applyKind runs right after the kinds are filled, so the title follows the preselected kind.
    // The next two calls then switch people and guardian off whatever applyKind chose.
    applyKind();
    // Enabled later only by a kind that asks for them.
    m_particulars->enablePeople(false);
    m_person->enableGuardian(false);
    m_particulars->fillOfficers(m_context.officerName);
    m_particulars->setTimes(QStringLiteral("1"));
    m_particulars->fillPlaces();
    // Needs m_person, m_text and m_commandRow from buildWindow. buildMenu must come after this,
    // because it adds m_readAloud's items.
    attachFeatures();
    buildMenu();

    QTextCursor cursor = m_text->textCursor();
    // characterCount includes the final paragraph separator, so the caret goes after the last
    // character, or to 0 for empty text.
    cursor.setPosition(initialText.isEmpty() ? 0 : cursor.document()->characterCount() - 1);
    m_text->setTextCursor(cursor);
    m_text->setFocus();
    EnsureTypeTable(m_db);
    updatePhoto();
    m_clock->refresh();
    // Marks the record as filled above as the saved state, after every default is in place.
    m_session.markSaved(record());
}

CJyxMakeDlg::~CJyxMakeDlg() {
    m_session.cleanUp();
}

// ---------------------------------------------------------------- window

// The command row above three columns: the particulars, the text between its
// two panel toggles under the text tools, the templates.
void CJyxMakeDlg::buildWindow() {
    auto* rows = bodyLayout();
    rows->setContentsMargins(8, 4, 8, 8);
    m_commandRow = new EditorCommandRow(body());
    rows->addWidget(m_commandRow);
    // The clock controller drives the command row's clock button, so it is made right after the
    // row.
    m_clock = new ClockController(m_session, m_commandRow->clockButton(), this);

    auto* columns = new QHBoxLayout;
    columns->setSpacing(0);
    m_left = buildLeftPanel();
    columns->addWidget(m_left);
    columns->addSpacing(kTextGap);

    m_leftToggle = ToggleButton(body(), "leftToggle", "<");
    m_rightToggle = ToggleButton(body(), "rightToggle", ">");
    connect(m_leftToggle, &QPushButton::clicked, this, &CJyxMakeDlg::toggleLeftPanel);
    connect(m_rightToggle, &QPushButton::clicked, this, &CJyxMakeDlg::toggleRightPanel);
    auto* centre = new QVBoxLayout;
    m_text = new TranscriptTextEdit(body());
    m_text->setObjectName("transcriptText");
    m_tools = new TextToolbar(body());
    m_tools->setObjectName("textTools");
    m_tools->attach(m_text);
    centre->addWidget(m_tools);
    auto* textRow = new QHBoxLayout;
    textRow->setSpacing(2);
    textRow->addWidget(m_leftToggle);
    textRow->addWidget(m_text, 1);
    textRow->addWidget(m_rightToggle);
    centre->addLayout(textRow, 1);
    columns->addLayout(centre, 1);

    columns->addSpacing(kTextGap);
    m_templates = new TemplatePanel(body());
    // The template panel inserts into the same text area the toolbar formats.
    m_templates->attach(m_text, m_db);
    columns->addWidget(m_templates);
    rows->addLayout(columns, 1);
    // The minimise button is a child of the dialog, not of a layout; resizeEvent places it beside
    // the close button.
    buildMinimiseButton();
}

QWidget* CJyxMakeDlg::buildLeftPanel() {
    auto* panel = new QWidget(body());
    panel->setObjectName("leftPanel");
    panel->setFixedWidth(kLeftWidth);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    // Made without a parent; adding it to the layout gives it the panel as parent.
    m_particulars = new ParticularsPanel(m_db);
    layout->addWidget(m_particulars);
    m_person = new PersonPanel(m_db);
    layout->addWidget(m_person);
    layout->addStretch(1);
    return panel;
}

void CJyxMakeDlg::buildMinimiseButton() {
    m_minimise = new QToolButton(this);
    m_minimise->setObjectName("frameMinimise");
    m_minimise->setText(QStringLiteral("—"));
    m_minimise->setToolTip(QStringLiteral("最小化"));
    m_minimise->setFixedSize(30, 30);
    // Clicking it leaves the focus, and so the caret, in the text.
    m_minimise->setFocusPolicy(Qt::NoFocus);
    m_minimise->setStyleSheet("QToolButton { border: none; background: transparent; color: white;"
                              " font-size: 18px; }"
                              "QToolButton:hover { background: rgba(255,255,255,60); }");
    connect(m_minimise, &QToolButton::clicked, this, &QWidget::showMinimized);
}

// What the parts' buttons and fields lead to.
void CJyxMakeDlg::connectCommands() {
    EditorCommandRow* row = m_commandRow;
    // The print and law-lookup buttons are available only when those callbacks are set.
    row->setCommandsAvailable(bool(m_commands.print), bool(m_commands.lawLookup));
    connect(row, &EditorCommandRow::saveWanted, this, [this] { save(true); });
    connect(row, &EditorCommandRow::printWanted, this, &CJyxMakeDlg::endAndPrint);
    connect(row, &EditorCommandRow::startWanted, this, &CJyxMakeDlg::startInterview);
    connect(row, &EditorCommandRow::lawLookupWanted, this,
            [this] { runAction(m_commands.lawLookup); });
    // m_menu is created later, in buildMenu; the lambda reads it only when the signal fires.
    connect(row, &EditorCommandRow::menuWanted, this, [this] { m_menu->exec(QCursor::pos()); });
    connect(m_clock, &ClockController::started, this,
            [this] { m_particulars->setStartTime(NowMinutes()); });

    m_particulars->setPlaceManagerAvailable(bool(m_commands.placeManager));
    connect(m_particulars, &ParticularsPanel::placeManagerWanted, this, &CJyxMakeDlg::managePlaces);
    connect(m_particulars, &ParticularsPanel::kindChosen, this, &CJyxMakeDlg::applyKind);

    m_person->setCommandsAvailable(bool(m_commands.readCard), bool(m_commands.family));
    connect(m_person, &PersonPanel::readCardWanted, this,
            [this] { runAction(m_commands.readCard); });
    connect(m_person, &PersonPanel::familyWanted, this, [this] {
        // The family action works on a stored record, so a record without an id is first saved
        // silently; the action runs even if that save fails.
        if (m_session.recordId().isEmpty())
            save(false);
        runAction(m_commands.family);
    });
    connect(m_person, &PersonPanel::sexChanged, this, [this] { updatePhoto(); });
    connect(m_person, &PersonPanel::idNumberFilled, this, &CJyxMakeDlg::applyIdNumberFill);

    m_templates->setCommandsAvailable(bool(m_commands.chooseTemplate),
                                      bool(m_commands.applyTemplate));
    connect(m_templates, &TemplatePanel::chooseWanted, this, [this] {
        // The flag is true only while the chooseTemplate action runs.
        m_session.templateDialogOpen = true;
        runAction(m_commands.chooseTemplate);
        m_session.templateDialogOpen = false;
    });
    connect(m_templates, &TemplatePanel::applyWanted, this,
            [this] { runAction(m_commands.applyTemplate); });
}

// The features that work with outside parties: the card reader and the
// card-reader program, reading aloud, the law lookup, dictation.
void CJyxMakeDlg::attachFeatures() {
    // The card controller gets the session's photo file; its photos reach this editor through
    // setCardPhotoPath.
    m_cards = new CardController(this, m_session.photoFile());
    connect(m_cards, &CardController::cardRead, m_person, &PersonPanel::applyCard);
    connect(m_cards, &CardController::photoRead, this, &CJyxMakeDlg::setCardPhotoPath);
    connect(m_cards, &CardController::readSucceeded, m_person, &PersonPanel::disableCardReading);
    m_readAloud = new ReadAloudController(m_text, this);
    m_law = new LawLookupController(this, m_text);
    DictationController::AddTo(*m_commandRow, m_text, this);
    // A photo taken by the camera becomes this editor's photo, as a card's does.
    CameraController::AddTo(*m_commandRow, this, m_context.programDir,
                            {[this] {
                                 const TranscriptRecord r = record();
                                 return Interviewee{r.name, r.idNumber};
                             },
                             [this](const QString& photo) { setCardPhotoPath(photo); }});
    // The pointer is not kept here; the controller gets the dialog and the database.
    new JournalController(*this, m_db);
}

void CJyxMakeDlg::buildMenu() {
    m_menu = new EditorMenu(this);
    EditorMenu& menu = *m_menu;
    menu.addItem(
        U("法规查询"), [this] { runAction(m_commands.lawLookup); }, bool(m_commands.lawLookup));
    menu.addItem(
        U("笔录地址管理"), [this] { managePlaces(); }, bool(m_commands.placeManager));
    menu.addItem(
        U("询问人管理"),
        [this] {
            runAction(m_commands.userManager);
            // The officer list is reloaded after the manager, so users changed there show at once.
            m_particulars->fillOfficers(m_context.officerName);
        },
        bool(m_commands.userManager));
    menu.addItem(
        U("打印设置"), [this] { runAction(m_commands.printSettings); },
        bool(m_commands.printSettings));
    m_readAloud->addTo(menu);
    ClassicCaseController::Attach(*this, m_db, menu);
    LetterController::Attach(this, menu);
}

QuestionList* CJyxMakeDlg::questionList() const {
    return m_templates->questionList();
}

AnswerList* CJyxMakeDlg::answerList() const {
    return m_templates->answerList();
}

void CJyxMakeDlg::resizeEvent(QResizeEvent* event) {
    FramedDialog::resizeEvent(event);
    if (m_minimise && closeButton()) {
        // Four pixels left of the close button at the same height; raise keeps it above the
        // frame's title band.
        m_minimise->move(closeButton()->x() - m_minimise->width() - 4, closeButton()->y());
        m_minimise->raise();
    }
}

void CJyxMakeDlg::toggleLeftPanel() {
    m_leftCollapsed = !m_leftCollapsed;
    m_left->setVisible(!m_leftCollapsed);
    // The caption points the way a click moves the panel: ">" while collapsed, "<" while shown.
    m_leftToggle->setText(m_leftCollapsed ? QStringLiteral(">") : QStringLiteral("<"));
}

void CJyxMakeDlg::toggleRightPanel() {
    m_rightCollapsed = !m_rightCollapsed;
    m_templates->setVisible(!m_rightCollapsed);
    m_rightToggle->setText(m_rightCollapsed ? QStringLiteral("<") : QStringLiteral(">"));
}

// ---------------------------------------------------------------- record

TranscriptRecord CJyxMakeDlg::record() const {
    TranscriptRecord r;
    m_particulars->writeTo(r);
    m_person->writeTo(r);
    r.text = m_text->transcriptText();
    // Type and classic mark are not edited in any panel; they come from m_stored, set only by
    // loadRecord.
    r.type = m_stored.type;
    r.classicMark = m_stored.classicMark;
    return r;
}

void CJyxMakeDlg::setRecord(const TranscriptRecord& r) {
    m_particulars->setFrom(r);
    m_person->setFrom(r);
    // The text is replaced only when it differs, so an unchanged text keeps its document and
    // caret.
    if (m_text->transcriptText() != r.text)
        m_text->setTranscriptText(r.text);
    updatePhoto();
}

bool CJyxMakeDlg::loadRecord(const QString& id, EditorMode mode) {
    TranscriptRecord r;
    const LoadResult loaded = m_session.open(id, mode, r);
    if (!loaded) {
        // A failure without a message is silent. The message goes to the parent because this
        // editor may not be shown yet.
        if (!loaded.message().isEmpty())
            Messages().show(parentWidget(), loaded.message(), Prompt::Icon::Warning);
        return false;
    }
    m_stored = r;
    setRecord(r);
    // Marked as saved after the panels were filled, then the kind rules and photo follow the
    // loaded kind and sex.
    m_session.markSaved(record());
    applyKind();
    updatePhoto();
    WarnIfAltered(this, m_db, id);
    return true;
}

void CJyxMakeDlg::applyIdNumberFill(const IdNumberFill& fill) {
    // The fill is applied to a fresh record(), and setRecord writes the result back into every
    // panel and the text.
    TranscriptRecord r = record();
    fill.applyTo(r);
    setRecord(r);
}

void CJyxMakeDlg::setCardPhotoPath(const QString& path) {
    m_session.takeCardPhoto(path);
    updatePhoto();
}

void CJyxMakeDlg::updatePhoto() {
    // Recomputed from the program folder, the current record and the card photo each time a card,
    // record or sex changes.
    m_photoPath = ChoosePhotoPath(m_context.programDir, record(), m_session.cardPhotoPath());
    m_person->showPhoto(m_photoPath);
}

// ---------------------------------------------------------------- kinds

void CJyxMakeDlg::fillKinds() {
    // No kind is chosen unless the current one is offered.
    const QString current = QString::fromStdString(Session().transcriptKind);
    // The kinds are those of the transcript type; the session's kind is preselected only for a new
    // record, before it has an id.
    m_particulars->setKinds(KindsOfType(m_db, m_context.transcriptType),
                            m_session.recordId().isEmpty() ? current : QString());
}

void CJyxMakeDlg::applyKind() {
    // A record opened for printing keeps its kind, title and panels as loaded.
    if (m_session.openedForPrinting)
        return;
    const QString k = m_particulars->kind();
    m_kindName = k;
    // The session keeps the chosen kind, which fillKinds preselects the next time.
    Session().transcriptKind = k.toStdString();
    const KindEffects effects = ApplyKindRules(m_context.transcriptType, k);
    m_particulars->enablePeople(effects.peopleEnabled);
    m_person->enableGuardian(effects.guardianEnabled);
    // In the special unit the relationship takes the place of term and charge.
    m_person->showTermAndCharge(effects.termChargeShown && !IsSpecialUnit(m_context.unitName));
    setTitleText(effects.title);
    // Fetched only while no heading template is held; the answer may come later, so
    // onHeadingTemplate reads type and kind as they are then.
    if (HeadingTemplate().isEmpty() && m_commands.fetchHeadingTemplate)
        m_commands.fetchHeadingTemplate(this, m_context.transcriptType, k,
                                        [this](const QString& text) { onHeadingTemplate(text); });
}

void CJyxMakeDlg::onHeadingTemplate(const QString& text) {
    // An empty answer keeps the held template, but storing still happens.
    if (!text.isEmpty())
        SetHeadingTemplate(text);
    // The type and kind as they are now, not as they were when asked.
    StoreHeadingTemplate(m_db, QString::fromStdString(Session().transcriptType), m_kindName);
}

// ---------------------------------------------------------------- commands

void CJyxMakeDlg::runAction(const EditorCommands::Action& action) {
    if (action)
        action(*this);
}

void CJyxMakeDlg::managePlaces() {
    if (!m_commands.placeManager)
        return;
    m_commands.placeManager(*this);
    m_particulars->fillPlaces();
}

void CJyxMakeDlg::showLawLookup() {
    m_law->show();
}

void CJyxMakeDlg::readCard() {
    m_cards->read();
}

void CJyxMakeDlg::stopReading() {
    m_readAloud->stop();
}

bool CJyxMakeDlg::save(bool announce) {
    const SaveResult result = m_session.save(record());
    if (!result.ok()) {
        // A Failed status shows an error icon; any other refusal shows a warning.
        Messages().show(this, result.message(),
                        result.status == SaveResult::Status::Failed ? Prompt::Icon::Error
                                                                    : Prompt::Icon::Warning);
        return false;
    }
    m_commandRow->setStatus(QStringLiteral("已保存 ") + NowMinutes());
    if (announce)
        Messages().show(this, QString::fromUtf8(save_text::kSaved));
    // Emitted only on success, with the id from the save result.
    emit recordSaved(result.recordId);
    return true;
}

void CJyxMakeDlg::periodicSave() {
    // No result means the session chose not to save this time; the editor's visibility is part of
    // that choice.
    const std::optional<SaveResult> result = m_session.periodicSave(record(), isVisible());
    if (!result)
        return;
    if (!result->ok()) {
        // Reported once per run of failures, so a broken database does not
        // interrupt the typing every two minutes.
        m_commandRow->setStatus(QStringLiteral("自动保存失败"));
        if (!m_periodicFailureShown)
            Messages().show(this, result->message(), Prompt::Icon::Error);
        m_periodicFailureShown = true;
        return;
    }
    // A success re-arms the message, so the next failure is shown again.
    m_periodicFailureShown = false;
    m_commandRow->setStatus(QStringLiteral("已自动保存 ") + NowMinutes());
    if (m_session.notifiesPeriodicSave())
        emit recordSaved(result->recordId);
}

void CJyxMakeDlg::endAndPrint() {
    // Checked first, even for a record opened only for printing.
    if (!HasFullIdNumber(record())) {
        Messages().show(this, QString::fromUtf8(save_text::kBadIdNumber), Prompt::Icon::Warning);
        return;
    }
    m_text->hideAnswerPicker();
    // The end-time and name checks apply only to a live interview. A record opened for printing
    // goes straight to saving and printing.
    if (!m_session.openedForPrinting) {
        const QString end = m_particulars->endTime();
        if (!end.isEmpty()) {
            if (const QString refusal = CheckEndTime(end); !refusal.isEmpty()) {
                Messages().show(this, refusal, Prompt::Icon::Warning);
                return;
            }
        } else {
            if (!Messages().yesNo(this, U(editor_text::kAskEndAndPrint)))
                return;
            // After the user agrees, the end time becomes the current minute, so the record saved
            // below carries it.
            m_particulars->setEndTime(NowMinutes());
        }
        if (m_person->name().isEmpty()) {
            Messages().show(this, QString::fromUtf8(save_text::kEmptyName), Prompt::Icon::Warning);
            return;
        }
    }
    // save reports its own failure; printing goes on regardless.
    save(false);
    m_particulars->lookupAskers();

    EditorPrintJob job;
    job.recordId = m_session.recordId();
    job.openedForPrinting = m_session.openedForPrinting;
    job.record = record();
    // A missing start or end time falls back to the current minute.
    job.start = BreakUpTime(job.record.startTime.isEmpty() ? NowMinutes() : job.record.startTime);
    job.end = BreakUpTime(job.record.endTime.isEmpty() ? NowMinutes() : job.record.endTime);
    job.kindName = job.record.kind.isEmpty() ? QStringLiteral("询问笔录") : job.record.kind;
    job.text = PrintableText(job.record.text);
    job.face = m_text->face();
    job.points = m_text->pointSize();
    if (m_commands.print)
        m_commands.print(*this, job);
}

void CJyxMakeDlg::returnFromPrint(const QString& face, double points) {
    // The font chosen while printing carries back into the toolbar, and both panels are reopened.
    m_tools->selectFace(face);
    m_tools->selectPointSize(points);
    if (m_leftCollapsed)
        toggleLeftPanel();
    if (m_rightCollapsed)
        toggleRightPanel();
    if (!m_session.openedForPrinting)
        show();
}

// ---------------------------------------------------------------- clock

void CJyxMakeDlg::startInterview() {
    if (const QString refusal = m_session.startInterviewRefusal(record()); !refusal.isEmpty()) {
        Messages().show(this, refusal, Prompt::Icon::Warning);
        return;
    }
    // The left panel is collapsed and the right one opened; the clock is started only outside
    // Modify mode.
    if (!m_leftCollapsed)
        toggleLeftPanel();
    if (m_session.mode() != EditorMode::Modify)
        m_clock->startInterview();
    if (m_rightCollapsed)
        toggleRightPanel();
}

void CJyxMakeDlg::clockClicked() {
    m_clock->click();
}

void CJyxMakeDlg::clockDoubleClicked() {
    m_clock->doubleClick();
}

void CJyxMakeDlg::clockTick() {
    m_clock->tick();
}

// ---------------------------------------------------------------- closing

void CJyxMakeDlg::keyPressEvent(QKeyEvent* event) {
    // Escape must not close an interview by accident; F1 belongs to the text.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_F1) {
        // Accepting the event stops it reaching FramedDialog, which would treat Escape as reject.
        event->accept();
        return;
    }
    FramedDialog::keyPressEvent(event);
}

void CJyxMakeDlg::reject() {
    // Every reject path goes through the close rules, so it may save, ask or stay open.
    closeEditor();
}

void CJyxMakeDlg::closeEvent(QCloseEvent* event) {
    // m_closed is set by finishClose, so once the editor has finished, a close goes through.
    if (m_closed) {
        event->accept();
        return;
    }
    // closeEditor hides the editor when it may go (see finishClose).
    closeEditor();
    // The close event is ignored in every case here; if the editor may go, finishClose has already
    // hidden it.
    event->ignore();
}

bool CJyxMakeDlg::closeEditor() {
    if (m_closed)
        return true;
    const TranscriptRecord r = record();
    switch (m_session.closeAction(r)) {
    case EditorSession::CloseAction::Close:
        break;
    case EditorSession::CloseAction::SaveSilently:
        // If the silent save fails, the user is asked whether to close anyway; No keeps the editor
        // open.
        if (!save(false) && !Messages().yesNo(this, U(editor_text::kCloseAfterFailure)))
            return false;
        break;
    case EditorSession::CloseAction::AskDiscard:
        if (!Messages().yesNo(this, U(editor_text::kDiscardIncomplete)))
            return false;
        break;
    }
    finishClose();
    return true;
}

void CJyxMakeDlg::finishClose() {
    // Set first, so a reentrant closeEvent or closeEditor returns at once.
    m_closed = true;
    stopReading();
    m_cards->stop();
    m_saveTimer.stop();
    m_clock->stop();
    m_session.cleanUp();
    if (m_session.mode() == EditorMode::Modify && parentWidget())
        parentWidget()->show();
    // Hidden rather than closed: while the opener hides itself no window is
    // visible, and closing the last one would end the program. Hiding ends
    // a modal run all the same.
    setResult(QDialog::Rejected);
    hide();
    // The dialog is not ended through done(), so finished and rejected are emitted here.
    emit finished(QDialog::Rejected);
    emit rejected();
    // Without a real close, WA_DeleteOnClose would not delete the dialog, so deletion is scheduled
    // here.
    if (testAttribute(Qt::WA_DeleteOnClose))
        deleteLater();
}
