#pragma once

#include <QSpinBox>

// The number of uses said in words: "Runs: every time" at 0, which stands for unlimited use,
// and "Runs: 3 times" above. Typing a number sets it; 0 sets "every time".
class UsesSpinBox : public QSpinBox
{
    Q_OBJECT

public:
    static constexpr int Unlimited = 0;

    UsesSpinBox(int maximum, QWidget *parent = nullptr);

    bool isUnlimited() const { return value() == Unlimited; }

protected:
    QString textFromValue(int value) const override;
    int valueFromText(const QString &text) const override;
    QValidator::State validate(QString &input, int &position) const override;
};
