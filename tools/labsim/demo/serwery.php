<?xml version="1.0" encoding="windows-1250"?>
<serwery>
 <lista>
  <serwer Adres="@SELF@" sciezka="/~proto3/" port="80" Nazwa="Laboratorium testowe" prio="0"/>
 </lista>
</serwery>
