/*
 * Shows the session keeper's status text in a label, beside two buttons wired straight to the
 * keeper's tryNow and stopTrying. Each statusChanged signal goes through showStatus, which hides
 * the whole bar on empty text and shows the buttons only while the keeper reports it is retrying.
 */
#include "mainwindow/ReconnectBar.h"

#include "net/SessionKeeper.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

ReconnectBar::ReconnectBar(SessionKeeper *keeper, QWidget *parent) : QWidget(parent), m_keeper(keeper)
{
    setObjectName(QStringLiteral("reconnectBar"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("labelReconnect"));
    m_tryNow = new QToolButton(this);
    m_tryNow->setObjectName(QStringLiteral("toolButtonTryNow"));
    m_stop = new QToolButton(this);
    m_stop->setObjectName(QStringLiteral("toolButtonStopTrying"));
    layout->addWidget(m_label);
    layout->addWidget(m_tryNow);
    layout->addWidget(m_stop);
    connect(m_tryNow, &QToolButton::clicked, keeper, &SessionKeeper::tryNow);
    connect(m_stop, &QToolButton::clicked, keeper, &SessionKeeper::stopTrying);
    connect(keeper, &SessionKeeper::statusChanged, this, &ReconnectBar::showStatus);
    // The texts are set first and the current status is then pulled once, so the bar is right
    // before any statusChanged arrives.
    retranslate();
    showStatus(keeper->statusText());
}

QString ReconnectBar::text() const
{
    return m_label->text();
}

void ReconnectBar::showStatus(const QString &text)
{
    m_label->setText(text);
    m_label->setAccessibleName(text);
    // The buttons follow the keeper's retrying state, not the text.
    const bool retrying = m_keeper->isRetrying();
    m_tryNow->setVisible(retrying);
    m_stop->setVisible(retrying);
    setVisible(!text.isEmpty());
}

void ReconnectBar::retranslate()
{
    m_label->setToolTip(tr("The connection to the service"));
    m_tryNow->setText(tr("Try now"));
    m_tryNow->setToolTip(tr("Try to connect again at once"));
    m_tryNow->setAccessibleName(tr("Try now"));
    m_stop->setText(tr("Stop trying"));
    m_stop->setToolTip(tr("Stop connecting again by itself"));
    m_stop->setAccessibleName(tr("Stop trying"));
}

void ReconnectBar::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
        // The status text comes from the keeper, so it is fetched again to get it in the new
        // language.
        showStatus(m_keeper->statusText());
    }
    QWidget::changeEvent(event);
}
