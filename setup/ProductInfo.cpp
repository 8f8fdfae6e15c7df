// The process-wide package facts.
#include "ProductInfo.h"

ProductInfo& GetProductInfo() {
  static ProductInfo info;
  return info;
}
