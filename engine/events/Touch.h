#pragma once
// One finger on the screen. Locations are in design coordinates (origin at
// the bottom-left, y up); view locations are in frame pixels (y down).
#include "engine/base/Ref.h"
#include "engine/base/Types.h"

namespace engine {

class Touch : public Ref {
public:
    Touch() = default;

    int getID() const { return _id; }
    Vec2 getLocation() const { return _point; }
    Vec2 getPreviousLocation() const { return _previousPoint; }
    Vec2 getStartLocation() const { return _startPoint; }
    Vec2 getDelta() const { return _point - _previousPoint; }
    Vec2 getLocationInView() const { return _viewPoint; }
    Vec2 getPreviousLocationInView() const { return _previousViewPoint; }
    Vec2 getStartLocationInView() const { return _startViewPoint; }

    // Set by the view: a new touch (start = here) or a move of this one.
    void setTouchInfo(int id, Vec2 designPoint, Vec2 viewPoint, bool start);

private:
    int _id = 0;
    Vec2 _point, _previousPoint, _startPoint;
    Vec2 _viewPoint, _previousViewPoint, _startViewPoint;
};

}  // namespace engine
