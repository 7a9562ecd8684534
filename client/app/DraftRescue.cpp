/*
 * Saves the job editor's unsaved changes to a draft file when the client quits on a signal or at
 * the end of the desktop session, and offers that draft at the next start. The flag m_kept links
 * the steps: keep sets it after a successful write, and the editor's closed signal clears it and
 * removes the file. This way a draft is deleted only if this run wrote it. offer reads the file,
 * asks whether to restore, and hands the job to the editor. The file is removed once the draft is
 * restored, declined or unreadable.
 */
#include "app/DraftRescue.h"

#include "app/QuitSignals.h"
#include "items/JobData.h"
#include "items/JobDraft.h"
#include "mainwindow/JobEditorPage.h"

#include <QFile>
#include <QGuiApplication>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QSessionManager>

#include <memory>

DraftRescue::DraftRescue(JobEditorPage *editor, const QString &path, QObject *parent)
    : QObject(parent), m_editor(editor), m_path(path)
{
    // std::exchange clears the flag, so a second close does not remove a file that a later keep
    // wrote.
    connect(editor, &JobEditorPage::closed, this, [this] {
        // Kept for an end that did not come: the editor has dealt with the changes since.
        if (std::exchange(m_kept, false))
            QFile::remove(m_path);
    });
}

void DraftRescue::watch(QuitSignals *quitSignals, QGuiApplication *app)
{
    // keep runs before quit, while the editor is still alive to read from.
    connect(quitSignals, &QuitSignals::quitRequested, this, [this] {
        keep();
        QCoreApplication::quit();
    });
    // The session manager may send both requests. Each one rewrites the same file, so the draft
    // holds the latest state.
    connect(app, &QGuiApplication::commitDataRequest, this, [this](QSessionManager &) { keep(); });
    connect(app, &QGuiApplication::saveStateRequest, this, [this](QSessionManager &) { keep(); });
}

bool DraftRescue::keep()
{
    // The QPointer becomes null once the editor is destroyed. No file is written and m_kept stays
    // as it was.
    if (!m_editor || !m_editor->isModified())
        return false;
    JobDraft draft;
    draft.job = m_editor->currentJob().toDocument();
    // The old name is what offer later passes to openDraft, so the edited job is the one that gets
    // replaced.
    if (m_editor->editMode() == JobEditorPage::Editing) {
        draft.job.hasOldName = true;
        draft.job.oldName = m_editor->editedJob().name();
    }
    draft.server = m_editor->openedFrom();
    draft.saved = QDateTime::currentDateTime();
    QString error;
    if (!draft.write(m_path, &error)) {
        qWarning("VestrelPro: cannot keep the unsaved job changes in %s: %s", qPrintable(m_path), qPrintable(error));
        return false;
    }
    // Set only after the write succeeds, so the closed handler never deletes a file this run did
    // not write.
    m_kept = true;
    return true;
}

void DraftRescue::offer()
{
    QString error;
    const std::optional<JobDraft> draft = JobDraft::read(m_path, &error);
    if (!draft) {
        // An empty error means there is no file at all, so there is nothing to remove.
        if (!error.isEmpty()) {
            // Not ours, or damaged: it would be refused at every start.
            qWarning("VestrelPro: refused the draft %s: %s", qPrintable(m_path), qPrintable(error));
            QFile::remove(m_path);
        }
        return;
    }
    const QString when = QLocale().toString(draft->saved, QLocale::ShortFormat);
    const QString text = draft->isNewJob()
                             ? tr("Restore the unsaved new job \"%1\" from %2?").arg(draft->job.name, when)
                             : tr("Restore the unsaved changes to job \"%1\" from %2?").arg(draft->job.oldName, when);
    const bool restore = ask(text);
    if (restore && m_editor) {
        JobData job;
        job.fromDocument(draft->job);
        // If the editor refuses the draft, the file stays and is offered again at the next start.
        if (!m_editor->openDraft(job, draft->isNewJob() ? QString() : draft->job.oldName, draft->server))
            return;
    }
    QFile::remove(m_path);
}

bool DraftRescue::ask(const QString &text)
{
    // A question set with setQuestion takes the place of the dialog, so no window is shown.
    if (m_question)
        return m_question(text);
    auto *parent = m_editor ? m_editor->window() : nullptr;
    const auto box = std::make_unique<QMessageBox>(QMessageBox::Question, tr("Unsaved changes"), text,
                                                   QMessageBox::NoButton, parent);
    QPushButton *restore = box->addButton(tr("Restore"), QMessageBox::AcceptRole);
    restore->setToolTip(tr("Open the job editor with the changes"));
    restore->setAccessibleName(tr("Restore"));
    QPushButton *discard = box->addButton(tr("Discard"), QMessageBox::DestructiveRole);
    discard->setToolTip(tr("Throw the changes away"));
    discard->setAccessibleName(tr("Discard"));
    box->setDefaultButton(restore);
    // Esc loses nothing: the editor opens and can still be cancelled.
    box->setEscapeButton(restore);
    box->exec();
    // Both Restore and Esc yield true; only Discard or closing otherwise yields false.
    return box->clickedButton() == restore;
}
