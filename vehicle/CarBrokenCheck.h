#pragma once
// CarBrokenCheck: a trigger sensor over the vehicle's roof and sides, on a direct child of the
// vehicle's root. When it has rested on "Collidable" ground for more than 3 seconds the vehicle is
// broken and the breakdown service is called. After a call the timer reads 0, so every further
// report of the same contact calls again; the service ignores a vehicle it is already rescuing.
// The sensor is the roof box and a box at each end (a vehicle stood on its tail rests on one);
// one of them touching while another already does is not a new contact.

#include "engine/core/Component.h"

class CarServiceController;

class CarBrokenCheck : public eng::Component {
public:
    static constexpr float kBrokenAfterSec = 3.0f;

    // Scene time at which the sensor last began touching the ground; 0 after a service call.
    float TimeEnter() const { return fTimeEnter; }
    // Calls this sensor made for its vehicle while the vehicle could be serviced (tagged "Player"
    // or "Enemy"): the times it ended up on its roof. Read by the command line's report.
    int ServiceCalls() const { return serviceCalls; }

protected:
    void OnCreate() override;
    void OnTriggerEnter(eng::Collider& other) override;
    void OnTriggerStay(eng::Collider& other) override;

private:
    CarServiceController* carServiceController = nullptr;
    float fTimeEnter = 0.0f;
    float m_LastTouch = -1.0f;  // scene time of the last report of any contact
    int serviceCalls = 0;
};
