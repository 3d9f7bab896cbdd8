#pragma once
#include <QString>

class SongListModel;
class SongRow;

// The state of an order row, in its column OOrderName: its text for the user and the state as
// its figure, so the readers never compare texts.
enum class OrderState { Unjudged, Ready, NoFit, Exists, NoPlayer };

namespace OrderStatus {
inline const QString Ready = QStringLiteral("已做好同步准备");
inline const QString NoFit = QStringLiteral("不适合");
inline const QString Exists = QStringLiteral("歌曲已存在");
inline const QString NoPlayer = QStringLiteral("未设置传输目的");

QString text(OrderState state);
// The text and the state together.
void set(SongListModel &orders, int row, OrderState state);
void set(SongRow &row, OrderState state);
OrderState of(const SongListModel &orders, int row);
} // namespace OrderStatus
