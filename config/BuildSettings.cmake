# The build settings, one zk_setting() a line:
#   zk_setting(<cache variable> <C++ name> <default> <description> [SECRET] [LENGTH <n>])
# Each becomes a CMake cache variable (set it with -D<variable>=...) and a
# constexpr text zk::settings::<C++ name> in the generated header
# <build>/generated/zk/BuildSettings.h.
# A SECRET has no committed value: the default given here is a development
# value, used (with a configure-time notice) only while the variable is unset.
# LENGTH makes configure refuse a value of any other length.

zk_setting(ZK_INVENTORY_SECRET inventorySecret "DEVELOPMENT-ONLY-inventory-secret-0000"
  "Secret handed to the inventory service as \"customSecret\" (38 characters)" SECRET LENGTH 38)
