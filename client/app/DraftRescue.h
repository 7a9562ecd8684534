#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class JobEditorPage;
class QGuiApplication;
class QuitSignals;

// Keeps the job editor's unsaved changes when the client ends where nobody can be asked,
// on a signal or at the end of the desktop session, as a draft file; and offers that draft
// at the next start. A draft is removed once restored or discarded, and the one this run
// kept is removed when the editor closes after all (a session end that was called off).
class DraftRescue : public QObject
{
    Q_OBJECT

public:
    // Restore (true) or discard the draft; text says which job and when.
    using Question = std::function<bool(const QString &text)>;

    DraftRescue(JobEditorPage *editor, const QString &path, QObject *parent = nullptr);

    void setQuestion(Question question) { m_question = std::move(question); }
    const QString &path() const { return m_path; }

    // Quits on the signals and at the end of the session, keeping the draft first.
    void watch(QuitSignals *quitSignals, QGuiApplication *app);

public slots:
    // Writes the editor's unsaved changes, if it has any. True when a draft was written.
    bool keep();
    // Offers the draft of an earlier run, when there is one the client can read.
    void offer();

private:
    bool ask(const QString &text);

    QPointer<JobEditorPage> m_editor;
    QString m_path;
    Question m_question;
    bool m_kept = false;
};
