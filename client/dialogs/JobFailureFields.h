#pragma once

#include <QWidget>

class JobData;
class QCheckBox;
class QLabel;
class QLineEdit;
class QToolButton;

// What happens when a use of the job fails: whether the user is told on the desktop, and a
// program the service runs then, with its arguments. Part of the job editor's main page.
class JobFailureFields : public QWidget
{
    Q_OBJECT

public:
    explicit JobFailureFields(QWidget *parent = nullptr);

    // As for a new job: told, no program.
    void clear();
    // From a job's main fields; a missing NotifyOnFailure is on.
    void load(const JobData &job);
    // Into the job's main fields; an empty program or arguments field is left out, and so is
    // NotifyOnFailure while on and not there before.
    void write(JobData &job) const;

    QCheckBox *notifyBox() const { return m_notify; }
    QLineEdit *programField() const { return m_program; }
    QLineEdit *argumentsField() const { return m_arguments; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void browse();

    QCheckBox *m_notify = nullptr;
    QLabel *m_programLabel = nullptr;
    QLineEdit *m_program = nullptr;
    QToolButton *m_browse = nullptr;
    QLabel *m_argumentsLabel = nullptr;
    QLineEdit *m_arguments = nullptr;
};
