/*
 * Records where a finger is, was and started, in design and view coordinates.
 */
#include "engine/events/Touch.h"

namespace engine {

void Touch::setTouchInfo(int id, Vec2 designPoint, Vec2 viewPoint, bool start) {
    _id = id;
    if (start) {
        _startPoint = _previousPoint = _point = designPoint;
        _startViewPoint = _previousViewPoint = _viewPoint = viewPoint;
        return;
    }
    // Saved before the overwrite; otherwise getDelta() would always be zero.
    _previousPoint = _point;
    _point = designPoint;
    _previousViewPoint = _viewPoint;
    _viewPoint = viewPoint;
}

}  // namespace engine
