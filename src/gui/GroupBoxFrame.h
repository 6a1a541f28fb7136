#pragma once

#include <QGroupBox>

// A group box drawn the way dialog templates expect it: an etched frame whose top line runs
// through the middle of the title, which sits near the left end of that line. Qt's styles put
// the title above the frame instead, which pushes the frame down onto the controls a template
// places just inside it.
class GroupBoxFrame : public QGroupBox {
    Q_OBJECT
public:
    GroupBoxFrame(const QString& title, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};
