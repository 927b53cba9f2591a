// Built only by the warning probes: each turns on one construct that a warning of ours refuses,
// so the probe fails to compile while the warning is on and an error.

#if defined(PROBE_SHADOW)
// A parameter named as the member it changes.
struct Counter {
    int count = 0;
    void add(int count) { this->count += count; }
};
#elif defined(PROBE_NON_VIRTUAL_DTOR)
// An interface that can be deleted through its base without its own destructor running.
class Shape {
public:
    ~Shape() = default;
    virtual int corners() const = 0;
};
#elif defined(PROBE_OVERLOADED_VIRTUAL)
// A derived function that hides the base's virtual one instead of overriding it.
struct Base {
    virtual ~Base() = default;
    virtual int draw(int times) { return times; }
};
struct Derived : Base {
    int draw(double scale) { return int(scale); }
};
#endif

int warningProbe() {
    return 0;
}
