#pragma once

#include <QDate>
#include <QObject>
#include <QUrl>

#include <functional>

class QNetworkAccessManager;
class QNetworkReply;
class QWidget;

// Asks the update endpoint whether a newer client exists: once a day on the window's
// refresh tick when the user allows it, and whenever the user asks. The window owns it;
// each reply carries whether its own check was asked for, so that checks running at the
// same time do not take each other's answer.
class VersionCheck : public QObject
{
    Q_OBJECT

public:
    enum class Outcome { Skipped, NoEndpoint, Failed, Latest, Outdated };
    Q_ENUM(Outcome)

    static constexpr int TimeoutMs = 10000;
    static constexpr int TicksPerSecond = 4; // the window's refresh tick, 250 ms
    static constexpr int TicksPerDay = TicksPerSecond * 86400;
    static constexpr int FirstCheckAfterSeconds = 8;

    // window: the parent of the boxes, and the owner.
    explicit VersionCheck(QWidget *window);

    QUrl endpoint() const { return m_endpoint; }
    bool hasEndpoint() const { return !m_endpoint.isEmpty(); }
    void setEndpoint(const QUrl &endpoint) { m_endpoint = endpoint; }
    // Tests only: plain http to a loopback address.
    void setAllowLoopbackHttp(bool allow) { m_allowLoopbackHttp = allow; }
    void setTimeoutMs(int ms) { m_timeoutMs = ms; }
    void setToday(std::function<QDate()> today) { m_today = std::move(today); }

public slots:
    // forced: asked for by the user; it then runs even after today's check and reports
    // its outcome, where an automatic check stays silent unless there is news.
    void check(bool forced);
    // One tick of the refresh timer: the first check comes a few seconds after start,
    // then one a day.
    void onRefreshTick();

signals:
    void finished(VersionCheck::Outcome outcome, bool forced);

protected:
    // The boxes; tests see them without a user.
    virtual void showFailure(const QString &error);
    virtual void showNothingToAsk();
    virtual void showLatest();
    // changes and download are empty when the reply gave no acceptable address.
    virtual void showOutdated(const QString &latest, const QString &info, const QUrl &changes, const QUrl &download);
    virtual void openUrl(const QUrl &url);

private:
    void onFinished(QNetworkReply *reply, bool forced);
    QUrl acceptable(const QString &address) const;
    void finish(Outcome outcome, bool forced);

    QWidget *m_window = nullptr;
    QNetworkAccessManager *m_network = nullptr;
    QUrl m_endpoint;
    bool m_allowLoopbackHttp = false;
    int m_timeoutMs = TimeoutMs;
    std::function<QDate()> m_today = &QDate::currentDate;
    int m_ticks = TicksPerDay - FirstCheckAfterSeconds * TicksPerSecond;
    bool m_boxOpen = false;
};
