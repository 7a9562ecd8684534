/*
 * A bar that stands in for an empty job overview: a label tells the user to connect or to create a
 * job, and a Create job button shows only while connected. It listens to the overview's model for
 * inserted, removed and reset rows and re-checks its visibility each time. setConnected and a
 * language change rewrite the texts and then re-check the same way.
 */
#include "mainwindow/EmptyOverviewHint.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

EmptyOverviewHint::EmptyOverviewHint(QTreeWidget *overview, QWidget *parent)
    : QWidget(parent), m_overview(overview), m_label(new QLabel(this)), m_create(new QPushButton(this))
{
    setObjectName(QStringLiteral("emptyOverviewHint"));
    m_create->setObjectName(QStringLiteral("pushButtonCreateFirstJob"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_label);
    layout->addWidget(m_create);
    layout->addStretch();
    m_label->setBuddy(m_create);
    connect(m_create, &QPushButton::clicked, this, &EmptyOverviewHint::createRequested);

    // Every row change or reset in the overview's model re-runs follow(), which hides the hint
    // once a top-level row exists.
    QAbstractItemModel *model = overview->model();
    connect(model, &QAbstractItemModel::rowsInserted, this, &EmptyOverviewHint::follow);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &EmptyOverviewHint::follow);
    connect(model, &QAbstractItemModel::modelReset, this, &EmptyOverviewHint::follow);
    retranslate();
}

void EmptyOverviewHint::setConnected(bool connected)
{
    m_connected = connected;
    retranslate();
}

QString EmptyOverviewHint::text() const
{
    return m_label->text();
}

void EmptyOverviewHint::retranslate()
{
    m_label->setText(m_connected ? tr("No jobs yet: create one with Ctrl+N")
                                 : tr("Not connected: connect to a service under Server Control"));
    m_label->setAccessibleName(m_label->text());
    m_create->setText(tr("Create job"));
    m_create->setAccessibleName(tr("Create job"));
    m_create->setToolTip(tr("Create a new job (Ctrl+N)"));
    // follow() runs last, so a connection change coming through setConnected also shows or hides
    // the button.
    follow();
}

void EmptyOverviewHint::follow()
{
    m_create->setVisible(m_connected);
    // Only top-level items count, so the hint shows exactly while the tree has no rows, in either
    // connection state.
    setVisible(m_overview->topLevelItemCount() == 0);
}

void EmptyOverviewHint::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}
