#include "desktop/TipLabel.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

TipLabel::TipLabel(QWidget *parent) : QLabel(parent)
{
    setPixmap(QIcon(QStringLiteral(":/img/hint.svg")).pixmap(20, 20));
    setCursor(Qt::PointingHandCursor);
    // Reached with Tab like a button: help that only a mouse can open is no help to many.
    setFocusPolicy(Qt::StrongFocus);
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

void TipLabel::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_F1:
        showHint(false);
        event->accept();
        return;
    default:
        QLabel::keyPressEvent(event);
    }
}

void TipLabel::paintEvent(QPaintEvent *event)
{
    QLabel::paintEvent(event);
    if (!hasFocus())
        return;
    // A label draws no focus of its own; without this the keyboard's place would be invisible.
    QStylePainter painter(this);
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.backgroundColor = palette().color(backgroundRole());
    painter.drawPrimitive(QStyle::PE_FrameFocusRect, option);
}

QMessageBox *TipLabel::showHint(bool movePointer)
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
    close->setFocus();
    // Bring the pointer to the button, so one more click closes the hint.
    if (movePointer)
        QCursor::setPos(close->mapToGlobal(close->rect().center()));
    m_hint = box;
    return box;
}
