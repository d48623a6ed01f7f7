unit Config;

interface

procedure RunConfig;

implementation

procedure RunConfig;
begin
  WriteLn('Config');
end;

end.
