/*
 * Asks a web address by POST whether a newer version exists and tells the user the answer.
 * onRefreshTick runs check(false) once its tick count passes TicksPerDay; that check skips when it
 * already asked today. check(true), the user's request, always asks and shows every outcome in a
 * box. onFinished reads the reply, stores the date of a good answer, shows at most one result box
 * and emits finished. An automatic check reports failures only to the debug log.
 */
#include "update/VersionCheck.h"

#include "desktop/GlobalSettings.h"
#include "update/UpdateAddress.h"
#include "update/VersionReply.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDesktopServices>
#include <QLocale>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPushButton>
#include <QSysInfo>
#include <QUrlQuery>

namespace {

// A fixed format, not the locale's, so the stored date reads back the same after a language
// change.
const char *const kDateFormat = "dd.MM.yyyy";

} // namespace

// Parented to the window, which owns it; the endpoint is read once here, so a changed setting
// takes effect only for a new VersionCheck.
VersionCheck::VersionCheck(QWidget *window)
    : QObject(window), m_window(window), m_network(new QNetworkAccessManager(this)),
      m_endpoint(UpdateAddress::endpoint())
{
}

void VersionCheck::onRefreshTick()
{
    // Counts ticks up to TicksPerDay, then checks on the next tick and starts over from zero.
    if (m_ticks < TicksPerDay) {
        ++m_ticks;
        return;
    }
    m_ticks = 0;
    // Automatic checks are on unless the setting turns them off.
    if (GlobalSettings::instance().value(GlobalSettings::NetworkAutoVersionCheck, true).toBool())
        check(false);
}

void VersionCheck::check(bool forced)
{
    // Without an address only the user's request gets a message, but finish still reports
    // NoEndpoint either way.
    if (!hasEndpoint()) {
        if (forced)
            showNothingToAsk();
        finish(Outcome::NoEndpoint, forced);
        return;
    }
    if (!forced) {
        const QDate last =
            QDate::fromString(GlobalSettings::instance().value(GlobalSettings::NetworkLastVersionCheck).toString(),
                              QLatin1String(kDateFormat));
        // The date is written only after a good answer, so after a failure the next automatic
        // round asks again.
        if (last.isValid() && last == m_today()) {
            finish(Outcome::Skipped, forced);
            return;
        }
    }
    // Tested after the daily skip, so an unusable address fails quietly for automatic checks and
    // with a box for forced ones.
    if (!UpdateAddress::isAcceptable(m_endpoint, m_allowLoopbackHttp)) {
        // Asking over an address anyone on the way could answer would be worse than not asking.
        qDebug() << "version check failed: not an https address";
        if (forced)
            showFailure(tr("The update address is not an https address."));
        finish(Outcome::Failed, forced);
        return;
    }

    QUrlQuery form;
    // The form travels URL-encoded in the POST body, not in the address.
    form.addQueryItem(QStringLiteral("itm_name"), QStringLiteral("vestrel_pro"));
    form.addQueryItem(QStringLiteral("itm_vers"), QCoreApplication::applicationVersion());
    form.addQueryItem(QStringLiteral("sys_type"), QStringLiteral("linux"));
    form.addQueryItem(QStringLiteral("sys_arch"), QSysInfo::currentCpuArchitecture());
    form.addQueryItem(QStringLiteral("usr_lang"), QLocale::system().name());

    QNetworkRequest request(m_endpoint);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    // A stalled transfer is aborted after m_timeoutMs and reaches onFinished as
    // OperationCanceledError.
    request.setTransferTimeout(m_timeoutMs);
    QNetworkReply *reply = m_network->post(request, form.toString(QUrl::FullyEncoded).toUtf8());
    // forced is captured so the answer knows whether the user asked.
    connect(reply, &QNetworkReply::finished, this, [this, reply, forced] { onFinished(reply, forced); });
}

void VersionCheck::onFinished(QNetworkReply *reply, bool forced)
{
    // Scheduled first so the reply is freed on every return path below.
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError) {
        // e.g. a timeout of 15000 ms reads "No answer within 15 seconds".
        QString error = reply->error() == QNetworkReply::OperationCanceledError
                            ? tr("No answer within %1 seconds").arg(m_timeoutMs / 1000.0)
                            : reply->errorString();
        // The server's host name is removed from the message before it is shown or logged.
        error.remove(m_endpoint.host());
        qDebug() << "version check failed";
        if (forced)
            showFailure(error);
        finish(Outcome::Failed, forced);
        return;
    }
    // At most 64 KiB of the body is read; anything beyond it is ignored.
    const VersionReply answer = VersionReply::parse(reply->read(64 * 1024));
    if (!answer.isValid()) {
        qDebug() << "version check failed";
        if (forced)
            showFailure(tr("Data transmission failure"));
        finish(Outcome::Failed, forced);
        return;
    }
    qDebug() << "version check successful";
    GlobalSettings::instance().setValue(GlobalSettings::NetworkLastVersionCheck,
                                        m_today().toString(QLatin1String(kDateFormat)));
    const bool outdated = answer.isOutdated();
    // A result box is still open: one is enough.
    if (!m_boxOpen && (outdated || forced)) {
        // The modal box runs its own event loop, in which another reply can finish; while the flag
        // is set, that reply shows nothing but still emits finished.
        m_boxOpen = true;
        // The links from the answer pass through acceptable, so one that is not https becomes
        // empty and showOutdated leaves out its button.
        if (outdated)
            showOutdated(answer.value(QStringLiteral("latest")), answer.value(QStringLiteral("info")),
                         acceptable(answer.value(QStringLiteral("changes"))),
                         acceptable(answer.value(QStringLiteral("download"))));
        else
            showLatest();
        m_boxOpen = false;
    }
    finish(outdated ? Outcome::Outdated : Outcome::Latest, forced);
}

QUrl VersionCheck::acceptable(const QString &address) const
{
    const QUrl url(address, QUrl::StrictMode);
    // The same rule as for the endpoint: an unacceptable link yields an empty QUrl.
    return UpdateAddress::isAcceptable(url, m_allowLoopbackHttp) ? url : QUrl();
}

void VersionCheck::finish(Outcome outcome, bool forced)
{
    emit finished(outcome, forced);
}

void VersionCheck::showFailure(const QString &error)
{
    QMessageBox::warning(m_window, tr("Version check failed"),
                         tr("Error connecting to server.") + QStringLiteral(" [%1]").arg(error), QMessageBox::Ok);
}

void VersionCheck::showNothingToAsk()
{
    QMessageBox::information(m_window, QCoreApplication::applicationName(),
                             tr("This build has no update address: there is nothing to ask."), QMessageBox::Ok);
}

void VersionCheck::showLatest()
{
    QMessageBox box(QMessageBox::Information, QCoreApplication::applicationName(),
                    tr("You are using the latest version."), QMessageBox::Close, m_window);
    box.setObjectName(QStringLiteral("version_check"));
    box.exec();
}

void VersionCheck::showOutdated(const QString &latest, const QString &info, const QUrl &changes, const QUrl &download)
{
    QMessageBox box(m_window);
    box.setObjectName(QStringLiteral("version_check"));
    box.setWindowTitle(QCoreApplication::applicationName());
    box.setWindowModality(Qt::WindowModal);
    box.setIcon(QMessageBox::Information);
    // The reply is someone else's text: shown as text, never as markup.
    box.setTextFormat(Qt::RichText);
    // The version is escaped before it goes in bold, so the bold tag is the only markup.
    box.setText(tr("New version %1 available.").arg(QStringLiteral("<b>%1</b>").arg(latest.toHtmlEscaped())));
    if (!info.isEmpty())
        box.setInformativeText(info.toHtmlEscaped());
    QPushButton *downloadButton = download.isEmpty() ? nullptr : box.addButton(tr("Download"), QMessageBox::AcceptRole);
    box.addButton(tr("Cancel"), QMessageBox::RejectRole);
    // A HelpRole button neither accepts nor rejects; the loop below shows the box again after
    // "What's new".
    QPushButton *changesButton = changes.isEmpty() ? nullptr : box.addButton(tr("What's new"), QMessageBox::HelpRole);
    if (downloadButton)
        box.setDefaultButton(downloadButton);
    // exec returns on any button; only "What's new" opens its page and shows the box again, while
    // Download, Cancel or closing end the loop.
    for (;;) {
        box.exec();
        if (changesButton && box.clickedButton() == changesButton) {
            openUrl(changes);
            continue;
        }
        break;
    }
    // The download page opens only after the box has closed.
    if (downloadButton && box.clickedButton() == downloadButton)
        openUrl(download);
}

void VersionCheck::openUrl(const QUrl &url)
{
    QDesktopServices::openUrl(url);
}
