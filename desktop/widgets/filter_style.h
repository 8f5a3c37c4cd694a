#pragma once
// The look of the filter bar's and the filter menu's text boxes.

inline const char* const kLineEditStyle =
    "QLineEdit { \n\tborder: 1px solid #C8D2DC; \n\tfont-size : 14px; \n\tcolor : #505A64; \n\tbackground: #FFFFFF; \n} "
    "\nQLineEdit:hover { \n\tborder: 1px solid #B4BEC8; \n\tfont-size : 14px; \n\tcolor : #505A64; \n\tbackground: "
    "#FFFFFF; \n}\nQLineEdit:focus { \n\tborder: 1px solid #0086E6; \n\tfont-size : 14px; \n\tcolor : #505A64; "
    "\n\tbackground: #FFFFFF; \n}QLineEdit:disabled { \n\tborder: 1px solid #C8D2DC; \n\tfont-size : 14px; \n\tcolor : "
    "#96A0AA; \n\tbackground: #F6F8FA; \n}";
