/*
 * Small value types that keep positions and displacements apart: subtracting two points gives a
 * vector, and adding a vector to a point gives a point. Coordinates start at zero. The
 * three-dimensional float types convert implicitly to double and nothing converts back, so
 * narrowing has to be written out by the caller. The types must stay trivially copyable, because
 * ON_SimpleArray asserts that of its elements and copies them bytewise; a virtual function or a
 * custom destructor here would break those arrays.
 */
#pragma once
// Points and vectors in double (d) and single (f) precision. Arithmetic stays in the
// precision of its operands: ON_3fPoint + ON_3fVector * float is computed in float.

#include <cmath>

class ON_2dVector;
class ON_3dVector;

class ON_2dPoint
{
public:
  double x = 0, y = 0;
  ON_2dPoint() = default;
  ON_2dPoint(double x_, double y_) : x(x_), y(y_) {}
  // Exact comparison without tolerance, as in the other types here: 0.0 equals -0.0, and a NaN
  // coordinate makes a point unequal even to itself.
  bool operator==(const ON_2dPoint& p) const { return x == p.x && y == p.y; }
};

class ON_2dVector
{
public:
  double x = 0, y = 0;
  ON_2dVector() = default;
  ON_2dVector(double x_, double y_) : x(x_), y(y_) {}
};

class ON_2fVector
{
public:
  float x = 0, y = 0;
  ON_2fVector() = default;
  ON_2fVector(float x_, float y_) : x(x_), y(y_) {}
  ON_2fVector operator-(const ON_2fVector& v) const { return {x - v.x, y - v.y}; }
  ON_2fVector operator+(const ON_2fVector& v) const { return {x + v.x, y + v.y}; }
  ON_2fVector operator*(float s) const { return {x * s, y * s}; }
};

class ON_2fPoint
{
public:
  float x = 0, y = 0;
  ON_2fPoint() = default;
  ON_2fPoint(float x_, float y_) : x(x_), y(y_) {}
  // Lets a point be the right operand of +, so (1, 2) + (3, 4) gives the point (4, 6).
  operator ON_2fVector() const { return {x, y}; }
  ON_2fVector operator-(const ON_2fPoint& p) const { return {x - p.x, y - p.y}; }
  ON_2fPoint operator+(const ON_2fVector& v) const { return {x + v.x, y + v.y}; }
  bool operator==(const ON_2fPoint& p) const { return x == p.x && y == p.y; }
};

class ON_3fVector
{
public:
  float x = 0, y = 0, z = 0;
  ON_3fVector() = default;
  ON_3fVector(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
  ON_3fVector operator+(const ON_3fVector& v) const { return {x + v.x, y + v.y, z + v.z}; }
  ON_3fVector operator-(const ON_3fVector& v) const { return {x - v.x, y - v.y, z - v.z}; }
  ON_3fVector operator*(float s) const { return {x * s, y * s, z * s}; }
  // The squares are summed in float, so a component beyond about 1.8e19 gives infinity; widen to
  // ON_3dVector for more range.
  float Length() const { return std::sqrt(x * x + y * y + z * z); }
  bool operator==(const ON_3fVector& v) const { return x == v.x && y == v.y && z == v.z; }
};

class ON_3fPoint
{
public:
  float x = 0, y = 0, z = 0;
  ON_3fPoint() = default;
  ON_3fPoint(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
  ON_3fVector operator-(const ON_3fPoint& p) const { return {x - p.x, y - p.y, z - p.z}; }
  ON_3fPoint operator+(const ON_3fVector& v) const { return {x + v.x, y + v.y, z + v.z}; }
  ON_3fPoint& operator+=(const ON_3fVector& v)
  {
    x += v.x;
    y += v.y;
    z += v.z;
    return *this;
  }
  bool operator==(const ON_3fPoint& p) const { return x == p.x && y == p.y && z == p.z; }
};

class ON_3dVector
{
public:
  double x = 0, y = 0, z = 0;
  ON_3dVector() = default;
  ON_3dVector(double x_, double y_, double z_) : x(x_), y(y_), z(z_) {}
  ON_3dVector(const ON_3fVector& v) : x(v.x), y(v.y), z(v.z) {}
  ON_3dVector operator+(const ON_3dVector& v) const { return {x + v.x, y + v.y, z + v.z}; }
  ON_3dVector operator-(const ON_3dVector& v) const { return {x - v.x, y - v.y, z - v.z}; }
  ON_3dVector operator-() const { return {-x, -y, -z}; }
  ON_3dVector operator*(double s) const { return {x * s, y * s, z * s}; }
  double operator*(const ON_3dVector& v) const { return x * v.x + y * v.y + z * v.z; } // dot product
  double Length() const { return std::sqrt(x * x + y * y + z * z); }
  // Scales to length 1; false (unchanged) for the zero vector.
  bool Unitize()
  {
    const double l = Length();
    // Written as a negation so that a NaN length is refused too, before any division. (3, 0, 4)
    // has length 5 and becomes (0.6, 0, 0.8).
    if (!(l > 0.0)) return false;
    x /= l;
    y /= l;
    z /= l;
    return true;
  }
  bool IsZero() const { return x == 0 && y == 0 && z == 0; }
  bool operator==(const ON_3dVector& v) const { return x == v.x && y == v.y && z == v.z; }
};

// Right-handed: (1, 0, 0) with (0, 1, 0) gives (0, 0, 1), and swapping the arguments flips the
// sign. Parallel inputs such as two z axes give zero, which Unitize then reports as false. Float
// vectors widen on the way in, so the products are computed in double.
inline ON_3dVector ON_CrossProduct(const ON_3dVector& a, const ON_3dVector& b)
{
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double ON_DotProduct(const ON_3dVector& a, const ON_3dVector& b) { return a * b; }

class ON_3dPoint
{
public:
  double x = 0, y = 0, z = 0;
  ON_3dPoint() = default;
  ON_3dPoint(double x_, double y_, double z_) : x(x_), y(y_), z(z_) {}
  // Widening keeps the float's exact value, so 0.1f does not compare equal to the double 0.1
  // afterwards.
  ON_3dPoint(const ON_3fPoint& p) : x(p.x), y(p.y), z(p.z) {}
  ON_3dVector operator-(const ON_3dPoint& p) const { return {x - p.x, y - p.y, z - p.z}; }
  ON_3dPoint operator+(const ON_3dVector& v) const { return {x + v.x, y + v.y, z + v.z}; }
  ON_3dPoint operator-(const ON_3dVector& v) const { return {x - v.x, y - v.y, z - v.z}; }
  double DistanceTo(const ON_3dPoint& p) const { return (*this - p).Length(); }
  bool operator==(const ON_3dPoint& p) const { return x == p.x && y == p.y && z == p.z; }
};
