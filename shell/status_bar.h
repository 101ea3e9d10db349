// The main window's status line: four parts whose right edges are at 100, 170 and 430 pixels,
// the last one reaching the right end. In a font too large for the model's name or the tape
// counter "0000/0000" to fit there, the three edges move right in proportion. Each part shows
// one text in a sunken frame, clipped to its part; the parts never make the window wider than
// the user wants it.
#pragma once

#include "shell/messages.h" // status_bar_edges

#include <QStatusBar>
#include <QString>

#include <array>

class StatusBar : public QStatusBar {
    Q_OBJECT
  public:
    explicit StatusBar(QWidget* parent = nullptr);
    std::array<QString, 4> parts;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;
};

void status_bar_set_part(StatusBar& bar, int part, const QString& text);
// The rectangle of a part inside the bar.
QRect status_bar_part_rect(const StatusBar& bar, int part);
