/*
 * Keeps the full text apart from the text shown, and elides it again in the middle to the contents
 * width each time the text is set or the label is resized.
 */
#include "desktop/ElidedLabel.h"

ElidedLabel::ElidedLabel(QWidget *parent) : QLabel(parent)
{
    // The width comes from the layout, not from the text.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setWordWrap(false);
}

void ElidedLabel::setFullText(const QString &text)
{
    m_fullText = text;
    setToolTip(text);
    showFitting();
}

void ElidedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    showFitting();
}

void ElidedLabel::showFitting()
{
    setText(fontMetrics().elidedText(m_fullText, Qt::ElideMiddle, contentsRect().width()));
}
