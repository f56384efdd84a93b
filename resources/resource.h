// resource.h - identifiers of the editor's resources: icon, dialog template,
// menu, controls and menu commands. The numbers are fixed: editor.rc, the
// editor code and its tests all refer to them.
#ifndef TARVEK_RESOURCE_H
#define TARVEK_RESOURCE_H

// The program's icon (program.rc.in on Windows; built into the Linux layer)
#define IDI_TARVEK                           1

// Templates
#define IDD_EDITOR                           101
#define IDR_MENU                             103

// Menu commands
#define IDM_EXIT                             40006
#define IDM_SET_DIRECTORY                    40007
#define IDM_SAVE                             40009

// Controls without an identifier of their own. <windows.h> of some
// toolchains leaves this out, so it is defined here when missing.
#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif

// Vehicle list
#define IDC_VEHICLE_LIST                     1000

// The 27 flag check boxes, named for their flag
#define IDC_FLAG_1G_BOOST                    1002
#define IDC_FLAG_2G_BOOST                    1003
#define IDC_FLAG_REV_BONNET                  1004
#define IDC_FLAG_HANGING_BOOT                1005
#define IDC_FLAG_NO_DOORS                    1006
#define IDC_FLAG_IS_VAN                      1007
#define IDC_FLAG_IS_BUS                      1008
#define IDC_FLAG_IS_LOW                      1009
#define IDC_FLAG_DBL_EXHAUST                 1010
#define IDC_FLAG_NEUTRALHANDLING             1011
#define IDC_FLAG_IS_BIKE                     1012
#define IDC_FLAG_NO_EXHAUST                  1013
#define IDC_FLAG_FAT_REARW                   1014
#define IDC_FLAG_TAILGATE_BOOT               1015
#define IDC_FLAG_NOSWING_BOOT                1016
#define IDC_FLAG_NONPLAYER_STABILISER        1017
#define IDC_FLAG_HAS_NO_ROOF                 1018
#define IDC_FLAG_IS_BIG                      1019
#define IDC_FLAG_HALOGEN_LIGHTS              1020
#define IDC_FLAG_IS_HELI                     1021
#define IDC_FLAG_IS_PLANE                    1022
#define IDC_FLAG_IS_BOAT                     1023
#define IDC_FLAG_REARWHEEL_1ST               1024
#define IDC_FLAG_HANDBRAKE_TYRE              1025
#define IDC_FLAG_SIT_IN_BOAT                 1026
#define IDC_FLAG_NARROW_FRONTW               1027
#define IDC_FLAG_GOOD_INSAND                 1028

// Edits and lists of the standard values
#define IDC_MASS                             1001
#define IDC_DIMENSION_X                      1029
#define IDC_DIMENSION_Y                      1030
#define IDC_DIMENSION_Z                      1031
#define IDC_CENTRE_OF_MASS_X                 1032
#define IDC_CENTRE_OF_MASS_Y                 1033
#define IDC_CENTRE_OF_MASS_Z                 1034
#define IDC_PERCENT_SUBMERGED                1035
#define IDC_TRACTION_MULTIPLIER              1037
#define IDC_TRACTION_LOSS                    1038
#define IDC_TRACTION_BIAS                    1039
#define IDC_NUMBER_OF_GEARS                  1040
#define IDC_MAX_VELOCITY                     1041
#define IDC_ENGINE_ACCELERATION              1042
#define IDC_DRIVE_TYPE                       1043
#define IDC_ENGINE_TYPE                      1044
#define IDC_BRAKE_DECELERATION               1045
#define IDC_BRAKE_BIAS                       1046
#define IDC_ABS                              1047
#define IDC_STEERING_LOCK                    1048
#define IDC_SUSPENSION_FORCE_LEVEL           1049
#define IDC_SUSPENSION_DAMPING_LEVEL         1050
#define IDC_SEAT_OFFSET_DISTANCE             1051
#define IDC_COLLISION_DAMAGE_MULTIPLIER      1052
#define IDC_MONETARY_VALUE                   1053
#define IDC_SUSPENSION_UPPER_LIMIT           1054
#define IDC_SUSPENSION_LOWER_LIMIT           1055
#define IDC_SUSPENSION_BIAS                  1056
#define IDC_SUSPENSION_ANTI_DIVE             1057
#define IDC_FRONT_LIGHTS                     1058
#define IDC_REAR_LIGHTS                      1059

// Labels whose text follows the IS_BOAT flag
#define IDC_TRACTION_MULTIPLIER_LABEL        1062
#define IDC_TRACTION_LOSS_LABEL              1063
#define IDC_TRACTION_BIAS_LABEL              1064
#define IDC_BRAKE_DECELERATION_LABEL         1065
#define IDC_BRAKE_BIAS_LABEL                 1066
#define IDC_SUSPENSION_FORCE_LEVEL_LABEL     1067
#define IDC_SUSPENSION_DAMPING_LEVEL_LABEL   1068
#define IDC_SUSPENSION_LOWER_LIMIT_LABEL     1069
#define IDC_SUSPENSION_BIAS_LABEL            1070

// The extra panel: its group box, 18 edits (no 1120) and 18 labels
#define IDC_EXTRA_PANEL                      1102

#define IDC_EXTRA_EDIT_1                     1103
#define IDC_EXTRA_EDIT_2                     1104
#define IDC_EXTRA_EDIT_3                     1105
#define IDC_EXTRA_EDIT_4                     1106
#define IDC_EXTRA_EDIT_5                     1107
#define IDC_EXTRA_EDIT_6                     1108
#define IDC_EXTRA_EDIT_7                     1109
#define IDC_EXTRA_EDIT_8                     1110
#define IDC_EXTRA_EDIT_9                     1111
#define IDC_EXTRA_EDIT_10                    1112
#define IDC_EXTRA_EDIT_11                    1113
#define IDC_EXTRA_EDIT_12                    1114
#define IDC_EXTRA_EDIT_13                    1115
#define IDC_EXTRA_EDIT_14                    1116
#define IDC_EXTRA_EDIT_15                    1117
#define IDC_EXTRA_EDIT_16                    1118
#define IDC_EXTRA_EDIT_17                    1119
#define IDC_EXTRA_EDIT_18                    1121
#define IDC_EXTRA_LABEL_1                    1122
#define IDC_EXTRA_LABEL_2                    1138
#define IDC_EXTRA_LABEL_3                    1139
#define IDC_EXTRA_LABEL_4                    1140
#define IDC_EXTRA_LABEL_5                    1141
#define IDC_EXTRA_LABEL_6                    1142
#define IDC_EXTRA_LABEL_7                    1143
#define IDC_EXTRA_LABEL_8                    1144
#define IDC_EXTRA_LABEL_9                    1145
#define IDC_EXTRA_LABEL_10                   1146
#define IDC_EXTRA_LABEL_11                   1147
#define IDC_EXTRA_LABEL_12                   1148
#define IDC_EXTRA_LABEL_13                   1149
#define IDC_EXTRA_LABEL_14                   1150
#define IDC_EXTRA_LABEL_15                   1151
#define IDC_EXTRA_LABEL_16                   1152
#define IDC_EXTRA_LABEL_17                   1153
#define IDC_EXTRA_LABEL_18                   1154

#endif  // TARVEK_RESOURCE_H
