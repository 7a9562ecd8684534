#include "desktop/TipLabel.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QIcon>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>

TipLabel::TipLabel(QWidget *parent) : QLabel(parent)
{
    setPixmap(QIcon(QStringLiteral(":/img/hint.svg")).pixmap(20, 20));
    setCursor(Qt::PointingHandCursor);
    retranslate();
}

void TipLabel::retranslate()
{
    setStatusTip(tr("Click here to get more information"));
}

void TipLabel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
        event->accept();
        return;
    }
    QLabel::changeEvent(event);
}

void TipLabel::mousePressEvent(QMouseEvent *event)
{
    showHint();
    event->accept();
}

QMessageBox *TipLabel::showHint()
{
    auto *box = new QMessageBox(this);
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowFlags(box->windowFlags() & ~Qt::WindowContextHelpButtonHint);
    box->setWindowTitle(QCoreApplication::applicationName());
    box->setIconPixmap(QIcon(QStringLiteral(":/img/hint.big.svg")).pixmap(48, 48));
    box->setText(whatsThis());
    box->setStyleSheet(QStringLiteral("color:#333;font-weight:bold;font-size:9pt"));
    QPushButton *close = box->addButton(QMessageBox::Ok);
    close->setText(tr("Close"));
    close->setIcon(QIcon(QStringLiteral(":/img/close.svg")));
    close->setIconSize(QSize(24, 24));
    box->adjustSize();
    box->show();
    // Bring the pointer to the button, so one more click closes the hint.
    QCursor::setPos(close->mapToGlobal(close->rect().center()));
    m_hint = box;
    return box;
}
