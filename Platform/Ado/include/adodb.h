// ADO's connection, as far as a plug-in writes a table through it: the class
// "ADODB.Connection" made with CoCreateInstance, its Open, Execute and Close, the record set
// an Execute hands back, the smart pointers that hold them and the COM error they raise.
//
// The only driver behind a connection is the Excel driver of this library (see
// kyado/excel_driver.h for the connection string and statements it takes).
#pragma once

#include <windows.h>

#include <objbase.h>

#include <cstddef>
#include <string>
#include <utility>

#define ADO_API __attribute__((visibility("default")))

// What a failing ADO call raises: its result code, the source that failed and the text of
// the failure.
class ADO_API _com_error {
public:
  _com_error(HRESULT code, std::u16string source, std::u16string description);
  virtual ~_com_error();
  HRESULT Error() const noexcept { return code_; }
  // The system's text of the code.
  const char* ErrorMessage() const noexcept { return message_.c_str(); }
  const WCHAR* Source() const noexcept { return source_.c_str(); }
  const WCHAR* Description() const noexcept { return description_.c_str(); }

private:
  HRESULT code_;
  std::string message_;
  std::u16string source_;
  std::u16string description_;
};

// The record set a statement answers; the statements here return no rows.
struct _Recordset : IUnknown {
  // {00000535-0000-0010-8000-00AA006D2EA4}
  static constexpr IID Iid = {0x00000535, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x6D, 0x2E, 0xA4}};

protected:
  ~_Recordset() = default;
};

// Options -1: unspecified.
inline constexpr long adOptionUnspecified = -1;

// Errors of the connection object itself.
#define adErrObjectClosed (static_cast<HRESULT>(0x800A0E78u))
#define adErrObjectOpen (static_cast<HRESULT>(0x800A0E79u))
// The driver refused the statement.
#define DB_E_ERRORSINCOMMAND (static_cast<HRESULT>(0x80040E14u))

template <class I> class _com_ptr_t;
typedef _com_ptr_t<_Recordset> _RecordsetPtr;

// Every method raises _com_error on failure.
struct _Connection : IUnknown {
  // {00000550-0000-0010-8000-00AA006D2EA4}
  static constexpr IID Iid = {0x00000550, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x6D, 0x2E, 0xA4}};

  // Connects with the driver the connection string names.
  virtual HRESULT Open(const WCHAR* connectionString, const WCHAR* userId, const WCHAR* password, long options) = 0;
  // Runs one statement; recordsAffected may be null (not wanted).
  virtual _RecordsetPtr Execute(const WCHAR* commandText, long* recordsAffected, long options) = 0;
  // Ends the connection; the driver finishes its file here.
  virtual HRESULT Close() = 0;

protected:
  ~_Connection() = default;
};

// {00000514-0000-0010-8000-00AA006D2EA4}
inline constexpr CLSID CLSID_Connection = {
    0x00000514, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x6D, 0x2E, 0xA4}};

// Holds one reference to an interface I (which names its own Iid).
template <class I> class _com_ptr_t {
public:
  _com_ptr_t() noexcept = default;
  // Takes over the reference of a new object.
  explicit _com_ptr_t(I* p, bool addRef = false) noexcept : p_(p) {
    if (p_ && addRef)
      p_->AddRef();
  }
  _com_ptr_t(const _com_ptr_t& o) noexcept : p_(o.p_) {
    if (p_)
      p_->AddRef();
  }
  _com_ptr_t(_com_ptr_t&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
  _com_ptr_t& operator=(_com_ptr_t o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  ~_com_ptr_t() { Release(); }

  // A new object of the class registered under the program id.
  HRESULT CreateInstance(const WCHAR* progId, IUnknown* outer = nullptr, DWORD context = CLSCTX_ALL) noexcept {
    Release();
    CLSID clsid;
    HRESULT hr = CLSIDFromProgID(progId, &clsid);
    if (FAILED(hr))
      return hr;
    void* object = nullptr;
    hr = CoCreateInstance(clsid, outer, context, I::Iid, &object);
    if (SUCCEEDED(hr))
      p_ = static_cast<I*>(object);
    return hr;
  }
  // Drops the reference; nothing when empty.
  void Release() noexcept {
    if (p_) {
      I* p = p_;
      p_ = nullptr;
      p->Release();
    }
  }
  I* operator->() const noexcept { return p_; }
  I* GetInterfacePtr() const noexcept { return p_; }
  explicit operator bool() const noexcept { return p_ != nullptr; }
  bool operator==(std::nullptr_t) const noexcept { return p_ == nullptr; }
  bool operator!=(std::nullptr_t) const noexcept { return p_ != nullptr; }

private:
  I* p_ = nullptr;
};

typedef _com_ptr_t<_Connection> _ConnectionPtr;
