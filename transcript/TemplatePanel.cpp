/*
 * Builds the right panel from its form and forwards its two buttons' clicks as chooseWanted and
 * applyWanted. In attach it points both lists at the text area and answers each
 * commonAnswersWanted request from the database.
 */
#include "transcript/TemplatePanel.h"

#include "transcript/AnswerList.h"
#include "transcript/EditorPanels.h"
#include "transcript/QuestionList.h"
#include "transcript/TemplateStore.h"
#include "ui_TemplatePanel.h"

TemplatePanel::TemplatePanel(QWidget* parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::TemplatePanel>()) {
    m_ui->setupUi(this);
    connect(m_ui->chooseTemplateButton, &QPushButton::clicked, this, &TemplatePanel::chooseWanted);
    connect(m_ui->applyTemplateButton, &QPushButton::clicked, this, &TemplatePanel::applyWanted);
}

TemplatePanel::~TemplatePanel() = default;

void TemplatePanel::attach(TranscriptTextEdit* text, Database& db) {
    m_ui->questionList->attach(text, m_ui->answerList);
    m_ui->answerList->attach(text);
    // db is captured by reference, so the Database must outlive the panel. Each request reads the
    // answers anew through a fresh TemplateStore.
    connect(m_ui->questionList, &QuestionList::commonAnswersWanted, this, [this, &db] {
        TemplateStore store(db);
        m_ui->answerList->setCommonAnswers(store.commonAnswers());
    });
}

void TemplatePanel::setCommandsAvailable(bool choose, bool apply) {
    EnableEditorCommand(m_ui->chooseTemplateButton, choose);
    EnableEditorCommand(m_ui->applyTemplateButton, apply);
}

QuestionList* TemplatePanel::questionList() const {
    return m_ui->questionList;
}

AnswerList* TemplatePanel::answerList() const {
    return m_ui->answerList;
}
