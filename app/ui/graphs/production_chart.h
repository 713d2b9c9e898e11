#pragma once

#include "ui/graphs/production_chart_model.h"

#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <optional>

namespace talvoro {

// The stacked bar chart of one machine's production with the part breakdown above it. Painted in one pass
// from its model; a tap released on a bar reports the bucket and the part of the slice under the pointer.
class ProductionChart : public QWidget {
    Q_OBJECT
public:
    using BarTap = std::function<void(int bucket, std::optional<QString> partId)>;

    explicit ProductionChart(QWidget* parent = nullptr);

    void setData(ProductionChartData data);
    void setOnBarTap(BarTap onBarTap) { m_onBarTap = std::move(onBarTap); }
    const ProductionChartModel& model() const { return m_model; }

    // Where things stand for the current size.
    QRectF plotRect() const;
    QRectF breakdownRect() const;
    // Bars grow from the old heights to the new ones; 1 when still.
    double progress() const { return m_progress; }
    void finishAnimation();
    // The bucket whose tooltip shows, or -1.
    int tooltipBucket() const { return m_hoverBucket; }

    QSize sizeHint() const override { return {900, 480}; }
    QSize minimumSizeHint() const override { return {320, 240}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    struct LegendEntry {
        int part;
        QRectF box;
    };
    QList<LegendEntry> legendLayout(double width) const;
    double breakdownHeight() const;
    double shownSum(int bucket) const;
    void paintBreakdown(QPainter& p) const;
    void paintTooltip(QPainter& p, int bucket) const;

    ProductionChartModel m_model;
    BarTap m_onBarTap;
    QList<double> m_fromSums;
    double m_progress = 1;
    QVariantAnimation m_anim;
    int m_hoverBucket = -1;
    QPointF m_hoverPos;
};

} // namespace talvoro
