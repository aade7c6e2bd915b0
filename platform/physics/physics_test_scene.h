#pragma once

// Small scenes built in code for the physics tests and the benchmark.

#include <array>
#include <string>
#include <vector>

#include "platform/physics/box_collider.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/wheel_collider.h"
#include "platform/scene/game_object.h"

namespace engine::physics_test {

// No Rigidbody is added, which is what makes the box static. The default rotation is the identity,
// with w given first.
inline GameObject* MakeStaticBox(Vector3 position, Vector3 size,
                                 Quaternion rotation = Quaternion(1, 0, 0, 0),
                                 const std::string& name = "Ground") {
    GameObject* go = GameObject::Create(name);
    go->transform()->SetPositionAndRotation(position, rotation);
    go->AddComponent<BoxCollider>()->size = size;
    return go;
}

inline GameObject* MakeBox(Vector3 position, Vector3 size = Vector3(1), float mass = 1,
                           const std::string& name = "Box") {
    GameObject* go = GameObject::Create(name);
    go->transform()->SetPosition(position);
    go->AddComponent<BoxCollider>()->size = size;
    go->AddComponent<Rigidbody>()->mass = mass;
    return go;
}

// Records the contact callbacks its object receives.
class ContactLog : public Component {
  public:
    std::vector<std::string> events;
    std::vector<Collision> entered;

    void OnTriggerEnter(Collider& other) override { Note("TriggerEnter", other); }
    void OnTriggerStay(Collider& other) override { Note("TriggerStay", other); }
    void OnTriggerExit(Collider& other) override { Note("TriggerExit", other); }
    void OnCollisionEnter(const Collision& c) override {
        // `events` keeps only names; the copy here lets a test look at the contact itself
        // afterwards.
        entered.push_back(c);
        Note("CollisionEnter", *c.collider);
    }
    void OnCollisionStay(const Collision& c) override { Note("CollisionStay", *c.collider); }
    void OnCollisionExit(const Collision& c) override { Note("CollisionExit", *c.collider); }

    // Events of a kind ("TriggerEnter") or of a kind with a partner ("TriggerEnter:Zone").
    int Count(const std::string& what) const {
        int n = 0;
        // The stored form is "kind:partner". "TriggerEnter" matches "TriggerEnter:Zone" by its
        // prefix with the colon, while "TriggerEnter:Zone" doesn't match "TriggerEnter:Zone2".
        for (const std::string& e : events)
            if (e == what || e.rfind(what + ":", 0) == 0)
                ++n;
        return n;
    }

  private:
    void Note(const char* what, Collider& other) {
        events.push_back(std::string(what) + ":" + other.gameObject()->name());
    }
};

// A truck-like test body: a 3500 kg chassis box on four wheels of radius 0.5 m, wheelbase
// 4 m, track 2 m. With the ground at y = 0 it rests with its root about 0.65 m up.
struct TestTruck {
    GameObject* root = nullptr;
    Rigidbody* body = nullptr;
    std::array<WheelCollider*, 4> wheels{};  // front-left, front-right, rear-left, rear-right

    WheelCollider* fl() const { return wheels[0]; }
    WheelCollider* fr() const { return wheels[1]; }
    WheelCollider* rl() const { return wheels[2]; }
    WheelCollider* rr() const { return wheels[3]; }
    Vector3 forward() const { return root->transform()->forward(); }
    // Signed: negative when the truck rolls backwards, and sideways motion doesn't count.
    float ForwardSpeed() const { return glm::dot(body->velocity(), forward()); }
    // Drives the rear wheels only. The value stays set until the next call, as it does for Brake
    // and Steer.
    void Drive(float rear_torque) const {
        rl()->motorTorque = rear_torque;
        rr()->motorTorque = rear_torque;
    }
    void Brake(float torque) const {
        for (WheelCollider* w : wheels)
            w->brakeTorque = torque;
    }
    void Steer(float degrees) const {
        fl()->steerAngle = degrees;
        fr()->steerAngle = degrees;
    }
};

inline TestTruck MakeTestTruck(Vector3 position, Quaternion rotation = Quaternion(1, 0, 0, 0)) {
    TestTruck t;
    t.root = GameObject::Create("Truck");
    t.root->transform()->SetPositionAndRotation(position, rotation);
    GameObject* chassis = GameObject::Create("Chassis");
    chassis->transform()->SetParent(t.root->transform(), false);
    chassis->transform()->SetLocalPosition(Vector3(0, 0.6f, 0));
    chassis->AddComponent<BoxCollider>()->size = Vector3(2.2f, 0.8f, 5.5f);
    t.body = t.root->AddComponent<Rigidbody>();
    t.body->mass = 3500;
    const std::array<Vector3, 4> at = {Vector3(-1, 0, 2), Vector3(1, 0, 2), Vector3(-1, 0, -2),
                                       Vector3(1, 0, -2)};
    const std::array<const char*, 4> names = {"WheelFL", "WheelFR", "WheelRL", "WheelRR"};
    for (size_t i = 0; i < 4; ++i) {
        GameObject* w = GameObject::Create(names[i]);
        w->transform()->SetParent(t.root->transform(), false);
        w->transform()->SetLocalPosition(at[i]);
        t.wheels[i] = w->AddComponent<WheelCollider>();
    }
    return t;
}

}  // namespace engine::physics_test
