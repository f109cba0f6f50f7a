// The transcript editor, assembled from its parts: the command row above,
// the particulars and the interviewee on the left, the question-and-answer
// text in the middle, question templates and common answers on the right,
// and the "菜单>" menu. Each part is a class with its own form and fills
// itself from a TranscriptRecord and back; the editor owns the record, the
// session (EditorSession: saving, closing, the clock) and the saves.
//
// A feature adds itself through a controller of its own that the editor
// creates in attachFeatures(): it may add entries to menu(), a button to
// commandRow() (only where the installation sets its outside party up),
// and watch or change textEdit().
// How the rest of the program opens an editor: transcript/EditorOpeners.h.
#pragma once

#include "app/AppContext.h"
#include "app/Database.h"
#include "transcript/EditorCommands.h"
#include "transcript/EditorSession.h"
#include "ui/FramedDialog.h"

#include <QTimer>

class AnswerList;
class CardController;
class ClockController;
class EditorCommandRow;
class EditorMenu;
class LawLookupController;
class ParticularsPanel;
class PersonPanel;
class QPushButton;
class QToolButton;
class QuestionList;
class ReadAloudController;
class TemplatePanel;
class TextToolbar;
class TranscriptTextEdit;
struct IdNumberFill;

class CJyxMakeDlg : public FramedDialog {
    Q_OBJECT
public:
    explicit CJyxMakeDlg(QWidget* parent = nullptr, const QString& initialText = {},
                         EditorCommands commands = DefaultEditorCommands(),
                         CDBConnection& connection = SystemDb());
    ~CJyxMakeDlg() override;

    // Opens the stored transcript `id` in `mode` (fills every field, applies
    // its kind). False, changing nothing, when there is no such row.
    bool loadRecord(const QString& id, EditorMode mode);

    // The particulars and text as the controls hold them now, and back.
    TranscriptRecord record() const;
    void setRecord(const TranscriptRecord& r);

    EditorSession& session() { return m_session; }
    const QString& kindName() const { return m_kindName; }
    TranscriptTextEdit* textEdit() const { return m_text; }
    TextToolbar* textTools() const { return m_tools; }
    QuestionList* questionList() const;
    AnswerList* answerList() const;
    EditorCommandRow* commandRow() const { return m_commandRow; }
    EditorMenu* menu() const { return m_menu; }
    bool leftCollapsed() const { return m_leftCollapsed; }
    bool rightCollapsed() const { return m_rightCollapsed; }
    // The picture the photo frame shows.
    QString photoPath() const { return m_photoPath; }
    // A card read wrote its photo to `path`: it becomes this editor's photo.
    void setCardPhotoPath(const QString& path);

public slots:
    // Save(announce): true when the transcript was stored.
    bool save(bool announce = true);
    void periodicSave();
    void endAndPrint();
    void startInterview();
    // The kind list's text becomes the kind; fields, title and the heading
    // template follow it.
    void applyKind();
    void toggleLeftPanel();
    void toggleRightPanel();
    void clockClicked();
    void clockDoubleClicked();
    void clockTick();
    void managePlaces();
    // Closing by the close button: saves or asks as needed; false when the
    // editor stays open.
    bool closeEditor();
    // The print dialog hands the editor back: its face and size become the
    // text's, both panels open, and the editor shows again.
    void returnFromPrint(const QString& face, double points);
    // "法规查询": the law lookup, created on first use and kept; an excerpt
    // it sends goes into the text at the caret.
    void showLawLookup();
    // "读卡": a card read on the reader when it is ready.
    void readCard();
    // Stops any reading aloud (closing, "停止朗读").
    void stopReading();

signals:
    // A transcript was saved (the records browser refreshes its list).
    void recordSaved(const QString& recordId);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void buildWindow();
    QWidget* buildLeftPanel();
    void buildMinimiseButton();
    void connectCommands();
    void buildMenu();
    void attachFeatures();
    void fillKinds();
    void updatePhoto();
    void applyIdNumberFill(const IdNumberFill& fill);
    void onHeadingTemplate(const QString& text);
    void runAction(const EditorCommands::Action& action);
    void finishClose();

    Database m_db;
    EditorContext m_context;
    EditorSession m_session;
    EditorCommands m_commands;
    QString m_kindName;
    QString m_photoPath;
    TranscriptRecord m_stored; // what loadRecord read (type and mark are kept)
    bool m_leftCollapsed = false;
    bool m_rightCollapsed = false;
    bool m_closed = false;
    bool m_periodicFailureShown = false;
    QTimer m_saveTimer; // timer 2: the periodic save

    EditorCommandRow* m_commandRow = nullptr;
    ParticularsPanel* m_particulars = nullptr;
    PersonPanel* m_person = nullptr;
    TemplatePanel* m_templates = nullptr;
    QWidget* m_left = nullptr;
    QPushButton* m_leftToggle = nullptr;
    QPushButton* m_rightToggle = nullptr;
    TranscriptTextEdit* m_text = nullptr;
    TextToolbar* m_tools = nullptr;
    QToolButton* m_minimise = nullptr;

    EditorMenu* m_menu = nullptr;
    ClockController* m_clock = nullptr;
    CardController* m_cards = nullptr;
    ReadAloudController* m_readAloud = nullptr;
    LawLookupController* m_law = nullptr;
};
