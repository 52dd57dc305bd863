/*
 * Paints a bar in proportion to the progress within its range; each setter stores its value and
 * asks for a repaint.
 */
#include "app/Gauge.h"

#include <QPainter>

void TGauge::setMinValue(int value)
{
    min_ = value;
    update();
}

void TGauge::setMaxValue(int value)
{
    max_ = value;
    update();
}

void TGauge::setProgress(int value)
{
    progress_ = value;
    update();
}

void TGauge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect frame = rect().adjusted(0, 0, -1, -1);
    painter.fillRect(frame, Qt::white);
    if (max_ > min_ && progress_ > min_) {
        // With a range of 0 to 200, a progress of 50 fills a quarter of the width. Progress past
        // the maximum is held at 1.0, and an empty range never reaches this division.
        const double done = std::min(1.0, double(progress_ - min_) / double(max_ - min_));
        QRect bar = frame.adjusted(1, 1, 0, 0);
        bar.setWidth(static_cast<int>(bar.width() * done));
        painter.fillRect(bar, QColor(0, 0, 128));
    }
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(frame);
}
