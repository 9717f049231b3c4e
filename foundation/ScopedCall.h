#pragma once
// A scope that opens something on an object and closes it again however the scope is left:
// Begin on construction, End on destruction.
template <class T, void (T::*Begin)(), void (T::*End)()>
class TScopedCall {
 public:
  explicit TScopedCall(T& object) : fObject(object) { (fObject.*Begin)(); }
  ~TScopedCall() { (fObject.*End)(); }
  TScopedCall(const TScopedCall&) = delete;
  TScopedCall& operator=(const TScopedCall&) = delete;

 private:
  T& fObject;
};
