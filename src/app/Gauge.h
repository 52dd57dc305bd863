#pragma once

#include <QWidget>

// A progress bar that takes any range, an empty one included (which shows
// an empty bar, not a busy indicator), drawn in navy.
class TGauge : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    int minValue() const { return min_; }
    int maxValue() const { return max_; }
    int progress() const { return progress_; }
    void setMinValue(int value);
    void setMaxValue(int value);
    void setProgress(int value);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int min_ = 0;
    int max_ = 100;
    int progress_ = 0;
};
