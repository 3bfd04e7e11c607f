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

zk_setting(ZK_PROFILE_BASE_URL profileBaseUrl "https://kovani.example.com/"
  "Root of the profile and score service, ending in \"/\"")
zk_setting(ZK_PROFILE_TEST_BASE_URL profileTestBaseUrl "http://127.0.0.1:3000/"
  "Root of the profile and score service's test server, ending in \"/\"")
zk_setting(ZK_PROFILE_GAME_ID profileGameId "5a7e0c0ffee0000000000001"
  "This game's id on the profile and score service (24 hex digits)" LENGTH 24)
zk_setting(ZK_PROFILE_TEST_GAME_ID profileTestGameId "5a7e0c0ffee00000000000f1"
  "This game's id on the test server of the profile and score service (24 hex digits)" LENGTH 24)
zk_setting(ZK_PUSH_APP_ID pushAppId "00000000-0000-4000-8000-00000000a55a"
  "The push service's application id (a 36-character UUID)" LENGTH 36)
zk_setting(ZK_PUSH_SENDER_ID pushSenderId "000000000000"
  "The push service's sender project number (12 digits)" LENGTH 12)
zk_setting(ZK_SOCIAL_PAGE_URL socialPageUrl "https://social.example.com/zarketaassault"
  "Web address of the game's page on the social network (the free-coins screen's like row opens it)")
zk_setting(ZK_SOCIAL_PAGE_ID socialPageId "100000000000777"
  "Numeric id of the game's page on the social network (15 digits; the like check asks for it)" LENGTH 15)
