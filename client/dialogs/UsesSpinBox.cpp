/*
 * Converts between the box's numbers and its worded texts in both directions and checks typed
 * input: the special text stands for Unlimited, and any other text is read by its first run of
 * digits.
 */
#include "dialogs/UsesSpinBox.h"

#include <QRegularExpression>

namespace {

QString digitsIn(const QString &text)
{
    // Static, so the pattern is built once. When nothing matches, captured() is empty and
    // valueFromText's toInt turns that into 0, which is Unlimited.
    static const QRegularExpression digits(QStringLiteral("\\d+"));
    return digits.match(text).captured();
}

} // namespace

UsesSpinBox::UsesSpinBox(int maximum, QWidget *parent) : QSpinBox(parent)
{
    // The range starts at Unlimited, so the minimum shows the special value text instead of
    // textFromValue's wording.
    setRange(Unlimited, maximum);
    setSpecialValueText(tr("Runs: every time"));
}

QString UsesSpinBox::textFromValue(int value) const
{
    return value == 1 ? tr("Runs: 1 time") : tr("Runs: %1 times").arg(value);
}

int UsesSpinBox::valueFromText(const QString &text) const
{
    if (text == specialValueText())
        return Unlimited;
    // Only the first run of digits counts: "Runs: 12 times" gives 12.
    return digitsIn(text).toInt();
}

QValidator::State UsesSpinBox::validate(QString &input, int &) const
{
    if (input == specialValueText())
        return QValidator::Acceptable;
    const QString digits = digitsIn(input);
    // Words without a number are a text still being typed; the box falls back to its value.
    if (digits.isEmpty())
        return QValidator::Intermediate;
    bool ok = false;
    const int value = digits.toInt(&ok);
    // Digits too long for an int fail toInt. With maximum 99, "Runs: 120" is Invalid, so typing
    // never leaves the range.
    if (!ok || value > maximum())
        return QValidator::Invalid;
    return QValidator::Acceptable;
}
