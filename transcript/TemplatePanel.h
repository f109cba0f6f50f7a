// The editor's right panel: "选择模板", "套用当前模板", the question list of
// the current template and the common answers below it.
// The layout is resources/ui/TemplatePanel.ui.
#pragma once

#include <QWidget>

#include <memory>

class AnswerList;
class Database;
class QuestionList;
class TranscriptTextEdit;
namespace Ui {
class TemplatePanel;
}

class TemplatePanel : public QWidget {
    Q_OBJECT
public:
    explicit TemplatePanel(QWidget* parent = nullptr);
    ~TemplatePanel() override;

    // The lists insert into `text`; the common answers come from `db` when
    // the question list asks for them.
    void attach(TranscriptTextEdit* text, Database& db);
    void setCommandsAvailable(bool choose, bool apply);

    QuestionList* questionList() const;
    AnswerList* answerList() const;

signals:
    void chooseWanted();
    void applyWanted();

private:
    std::unique_ptr<Ui::TemplatePanel> m_ui;
};
